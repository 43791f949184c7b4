% invertOctave.m - time per iteration of the compiled inversion loop (lsgravInvert) beside
% the same loop written in Octave on the modules with the demo's speed function (the peer
% below: lsgravMisfitSpeed, frontStep, fieldDeltaBand, step control, zeroLevelSet), both on the
% seed model, measured in one run on the demo's section at 1000 x 2000 (and smaller sizes),
% and the loop time of the whole demo (lsgravDemo, physical model).
%
% Run from the repository root with the built modules on the path:
%   octave-cli --norc --quiet --no-history \
%     --eval "addpath([pwd '/build/mex'], [pwd '/inst']); run('bench/inversion/invertOctave.m')" </dev/null
addpath (fileparts (mfilename ('fullpath')));
addpath (fullfile (fileparts (mfilename ('fullpath')), '..', '..', 'demo'));  % lsgravMisfitSpeed
iterations = 10;
printf ('%-11s %14s %14s %8s\n', 'grid', 'Octave loop', 'lsgravInvert', 'ratio');
for size = [250 500; 500 1000; 1000 2000]'
  [observed, gridinfo, start, contrast] = benchCase (size(1), size(2));
  sigma = 1e-4 * max (abs (observed(:)));      % far from the target: every step is taken
  peer = peerLoop (observed, gridinfo, contrast, start, iterations);
  r = lsgravInvert (observed, [], gridinfo, contrast, start, 'sigma', sigma, 'model', 'seed', ...
                    'maxIterations', iterations);
  compiled = r.seconds / r.iterations;
  printf ('%4d x %-4d %11.1f ms %11.2f ms %7.0fx\n', size, 1e3 * peer, 1e3 * compiled, peer / compiled);
end

% The demo's whole inversion loop (physical model, 100 x 200, to the noise level).
addpath (fullfile (fileparts (mfilename ('fullpath')), '..', '..', 'demo'));
demo = lsgravDemo ('draw', false, 'quiet', true);
printf ('\ndemo: %d iterations to chi2/target %.3f in %.2f s of loop time\n', demo.iterations, ...
        demo.chi2Ratio, demo.seconds);
