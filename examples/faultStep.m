% FAULTSTEP  A normal fault: the top of a dense basement steps down by 100 m.
%
% What it teaches: a half-space start ("everything below a depth"), and a layer
% that goes on past both ends of the section. The start reaches the section's
% first and last columns, so lsgravInvert continues them outward ('edges',
% 'extend', 1000 km): the basement shows no end effect at the line's ends. Gravity
% sees the step, not the basement's thickness: its bottom is fixed here by the
% section's depth, and with the base level unknown (the default 'regional',
% 'constant') a uniformly thicker layer fits as well, its gravity a constant the
% base level takes. The step's place and height are what the data hold.
%
% Set cellSize (metres) before running for a coarser or finer section [10].

if (~exist ('cellSize', 'var'))
  cellSize = 10;
end

% The section: 400 m deep under the stations, 200 m wider on each side.
stations = [(0:20:1200)', zeros(61, 1)];
section = lsgravSurveySection (stations, 400, cellSize, 'padding', 200);
left = section.x0 - section.dx / 2;
right = left + section.columns * section.dx;
bottom = section.z0 + (section.rows - 0.5) * section.dz;

% Basement (contrast 250 kg/m^3) across the section and 1000 km beyond each end,
% top at 150 m west of the fault and 250 m east of it; the fault dips 60 degrees
% east, crossing 150 m at x = 560 m. Gravity cannot see below the section, so the
% base is its bottom.
contrast = 250;
throwAt = 560 + (250 - 150) / tand (60);
far = 1e6;
layer = [left - far 150; 560 150; throwAt 250; right + far 250; right + far bottom; left - far bottom];
basement = [left 150; 560 150; throwAt 250; right 250; right bottom; left bottom];   % its part in the section
sigma = 0.01;
randn ('state', 3);
g = polygonGravity (layer, contrast, stations);
observed = g(:, 1) + sigma * randn (rows (stations), 1);
startPsi = lsgravStartModel (section, 'halfspace', 200);

result = lsgravInvert (observed, stations, section, contrast, startPsi, 'sigma', sigma)
printf ('mass in the section: recovered %.4g kg/m, true %.4g kg/m; base level %.3g mGal\n', ...
        result.mass(end), contrast * polyarea (basement(:, 1), basement(:, 2)), ...
        result.regional.coefficients(1));
lsgravPlot (result, 'faultStep.png', 'section', section, 'stations', stations, ...
            'observed', observed, 'sigma', sigma, 'outline', basement, ...
            'title', 'normal-fault step in the basement');
