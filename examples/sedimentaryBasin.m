% SEDIMENTARYBASIN  Light sediments filling a basin: a negative density contrast.
%
% What it teaches: a negative contrast gives negative gz, and the body is then
% the low-density fill. The start is a thin slab at the surface; the front grows
% down where the data ask for a deficit of mass.
%
% Set cellSize (metres) before running for a coarser or finer section [10].

if (~exist ('cellSize', 'var'))
  cellSize = 10;
end

% A basin 800 m wide at the surface and 300 m wide at its floor, 250 m deep;
% sediments 400 kg/m^3 lighter than the rock around them.
contrast = -400;
basin = [200 0; 1000 0; 850 250; 450 250];
stations = [(0:20:1200)', zeros(61, 1)];
sigma = 0.02;
randn ('state', 10);
g = polygonGravity (basin, contrast, stations);
observed = g(:, 1) + sigma * randn (rows (stations), 1);

section = lsgravSurveySection (stations, 400, cellSize);
startPsi = lsgravStartModel (section, 'slab', [0 60], 'x', [100 1100]);

result = lsgravInvert (observed, stations, section, contrast, startPsi, 'sigma', sigma)
printf ('mass: recovered %.4g kg/m, true %.4g kg/m\n', result.mass(end), ...
        contrast * polyarea (basin(:, 1), basin(:, 2)));
lsgravPlot (result, 'sedimentaryBasin.png', 'section', section, 'stations', stations, ...
            'observed', observed, 'sigma', sigma, 'outline', basin, ...
            'title', 'sedimentary basin, contrast -400 kg/m^3');
