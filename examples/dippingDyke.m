% DIPPINGDYKE  A dense dyke dipping at 60 degrees under a line of gz stations.
%
% What it teaches: the basic call sequence (stations, section, start, invert,
% plot), and that a dyke's dip is only weakly fixed by gz: the data fit long
% before the shape matches, so compare the mass rather than the outline.
%
% Set cellSize (metres) before running for a coarser or finer section [10].

if (~exist ('cellSize', 'var'))
  cellSize = 10;
end

% The true body: a sheet 60 m wide from 40 m to 300 m depth, dipping 60 degrees
% towards +x; contrast 300 kg/m^3. Its gz at 61 stations, 20 m apart, plus noise.
contrast = 300;
shift = (300 - 40) / tand (60);
dyke = [480 40; 540 40; 540 + shift 300; 480 + shift 300];
stations = [(0:20:1200)', zeros(61, 1)];
sigma = 0.01;                                         % mGal
randn ('state', 5);
g = polygonGravity (dyke, contrast, stations);
observed = g(:, 1) + sigma * randn (rows (stations), 1);

% A section 400 m deep under the stations, and a slab from 30 m to 330 m as the start.
section = lsgravSurveySection (stations, 400, cellSize);
startPsi = lsgravStartModel (section, 'slab', [30 330], 'x', [200 1000]);

result = lsgravInvert (observed, stations, section, contrast, startPsi, 'sigma', sigma, ...
                       'alpha', 0.2)
printf ('mass: recovered %.4g kg/m, true %.4g kg/m\n', result.mass(end), ...
        contrast * polyarea (dyke(:, 1), dyke(:, 2)));
lsgravPlot (result, 'dippingDyke.png', 'section', section, 'stations', stations, ...
            'observed', observed, 'sigma', sigma, 'outline', dyke, 'title', 'dipping dyke');
