% BURIEDCYLINDER  A buried horizontal cylinder, with both gz and gx as data.
%
% What it teaches: two components in one inversion ([gz gx] and a sigma for each),
% data from the textbook formula 2*pi*G*rho*R^2*(z, x)/(x^2 + z^2), and a compact
% body recovered from a box start. The mass is what the data fix best (Gauss).
%
% Set cellSize (metres) before running for a coarser or finer section [10].

if (~exist ('cellSize', 'var'))
  cellSize = 10;
end

% A cylinder of radius 60 m, its axis 150 m deep at x = 500 m; contrast 500 kg/m^3.
contrast = 500;
G = 6.6743e-11;
radius = 60;
centre = [500 150];
stations = [(0:25:1000)', zeros(41, 1)];
dx = centre(1) - stations(:, 1);
dz = centre(2) - stations(:, 2);
gzgx = 2 * pi * G * contrast * radius^2 * [dz, dx] ./ (dx.^2 + dz.^2) * 1e5;   % mGal
sigma = [0.005 0.005];                               % mGal, for gz and gx
randn ('state', 8);
observed = gzgx + sigma .* randn (size (gzgx));

% A section 350 m deep, 100 m wider on each side; a box start from a mask.
section = lsgravSurveySection (stations, 350, cellSize, 'padding', 100);
x = section.x0 + (0:section.columns - 1) * section.dx;
z = section.z0 + (0:section.rows - 1)' * section.dz;
box = (abs (z - 180) < 120) & (abs (x - 450) < 250);
startPsi = lsgravStartModel (section, 'mask', box);

result = lsgravInvert (observed, stations, section, contrast, startPsi, ...
                       'sigma', repmat (sigma, rows (stations), 1))
printf ('mass: recovered %.4g kg/m, true %.4g kg/m\n', result.mass(end), ...
        contrast * pi * radius^2);
circle = centre + radius * [cos((0:63)' * pi / 32), sin((0:63)' * pi / 32)];
lsgravPlot (result, 'buriedCylinder.png', 'section', section, 'stations', stations, ...
            'observed', observed, 'sigma', sigma, 'outline', circle, ...
            'title', 'buried horizontal cylinder, gz and gx');
