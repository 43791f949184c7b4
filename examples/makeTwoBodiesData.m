% MAKETWOBODIESDATA  Writes twoBodies.csv, the survey of the twoBodies example.
%
% 70 stations at irregular positions along 1.5 km, on hilly ground 170-235 m
% above sea level, over the two bodies of twoBodiesTruth (contrast 350 kg/m^3).
% gz comes from the closed form of each polygon (polygonGravity) plus Gaussian
% noise of 10 uGal, in uGal; one station has no reading. Run once; the file is
% committed, so the example always reads the same data.

rand ('state', 21);
randn ('state', 21);
x = sort (1500 * rand (70, 1));
x = round (10 * x) / 10;
elevation = round (10 * (200 + 25 * sin (x / 260) + 10 * cos (x / 97))) / 10;
stations = [x, -elevation];
contrast = 350;
bodies = twoBodiesTruth ();
gz = polygonGravity (bodies{1}, contrast, stations)(:, 1) ...
     + polygonGravity (bodies{2}, contrast, stations)(:, 1);
sigma = 0.010;                                            % mGal
gz = gz + sigma * randn (size (gz));
gz(37) = NaN;                                             % a station without a reading

file = fullfile (fileparts (mfilename ('fullpath')), 'twoBodies.csv');
lsgravWriteStations (file, stations, gz, 'sigma', sigma, 'elevation', true, ...
                     'gravityUnit', 'uGal', 'digits', 6, ...
                     'comment', sprintf (['Synthetic survey over two bodies (makeTwoBodiesData.m).\n' ...
                                          'elevation above sea level; gz and sigma in microGal.']));
printf ('wrote %s\n', file);
