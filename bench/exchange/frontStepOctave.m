% frontStepOctave.m - median wall time of 20 frontStep calls from Octave on a 1024 x 1024
% disk of radius 350 with bw 4, each result fed to the next call, beside the median time
% of copying both grids in Octave (Psi + 0 and locNB + 0, each a new array).
%
% Run from the repository root with the built modules and the test helpers on the path:
%   octave-cli --norc --quiet --no-history \
%     --eval "addpath('build/mex'); addpath('tests/octave'); frontStepOctave" </dev/null
addpath (fileparts (mfilename ('fullpath')));
s = makeDiskBand (1024, 1024, 350, 4, 0.05, 0.5);
speed = ones (rows (s.curvePts), 1);
s = frontStep (s, speed);  % warm-up
calls = zeros (20, 1);
copies = zeros (20, 1);
for i = 1:20
  tic;
  s = frontStep (s, speed);
  calls(i) = toc;
  tic;
  psi = s.Psi + 0;
  map = s.locNB + 0;
  copies(i) = toc;
end
printf (['1024^2 disk r=350, bw 4: frontStep median %.1f ms (min %.1f), ' ...
         'copy of both grids median %.1f ms, ratio %.1f\n'], ...
        1e3 * median (calls), 1e3 * min (calls), 1e3 * median (copies), median (calls) / median (copies));
