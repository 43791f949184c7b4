% TWOBODIES  A real-looking survey: stations read from a CSV file, on hilly ground.
%
% What it teaches: the path from a survey file to a model. lsgravReadStations reads
% twoBodies.csv (x in m, elevation in m above sea level, gz and sigma in uGal; one
% reading missing), lsgravSurveySection builds the section under the stations and
% marks the cells above the ground as air, and lsgravInvert keeps them outside.
% The data are from two bodies (twoBodiesTruth) of one contrast, 350 kg/m^3.
%
% Set cellSize (metres) before running for a coarser or finer section [10].

if (~exist ('cellSize', 'var'))
  cellSize = 10;
end

file = fullfile (fileparts (mfilename ('fullpath')), 'twoBodies.csv');   % beside this script
[stations, observed, sigma] = lsgravReadStations (file);
printf ('%d stations, %d readings, x %.0f..%.0f m, elevation %.0f..%.0f m\n', ...
        rows (stations), nnz (~isnan (observed)), min (stations(:, 1)), ...
        max (stations(:, 1)), -max (stations(:, 2)), -min (stations(:, 2)));

% 100 m of padding each side, down to 150 m below sea level; air cells stay outside.
% The start is built from the data ([]); the base level of the readings is fitted
% with the body (the default 'regional', 'constant').
[section, air] = lsgravSurveySection (stations, 150, cellSize, 'padding', 100);
contrast = 350;

result = lsgravInvert (observed, stations, section, contrast, [], 'sigma', sigma, ...
                       'outside', air)
bodies = twoBodiesTruth ();
trueMass = contrast * sum (cellfun (@(b) polyarea (b(:, 1), b(:, 2)), bodies));
printf ('mass: recovered %.4g kg/m, true %.4g kg/m\n', result.mass(end), trueMass);
lsgravPlot (result, 'twoBodies.png', 'section', section, 'stations', stations, ...
            'observed', observed, 'sigma', sigma, 'outline', bodies, 'outside', air, ...
            'title', 'two bodies under hilly ground (twoBodies.csv)');
