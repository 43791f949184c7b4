% SEEDLOOP  The inversion loop written out on the seed modules, for full control.
%
% lsgravInvert runs this loop compiled; here every step is in view, so you can
% change the speed, the step control or the stopping rule. The modules are the
% seed ones: bandInit, frontStep, bandRefresh, fieldFromLevel and fieldDeltaBand,
% with the shape-derivative speed lsgravMisfitSpeed (demo/). Their gravity is the
% seed model's (point cells, not mGal), and a cell counts whole (Psi <= 0), so chi^2
% moves in whole-cell jumps and stalls above the noise level: the target here is
% 3 x the number of data. lsgravInvert's fractional coverage reaches the noise.
%
% Set cellSize (metres) before running for a coarser or finer grid [10].

if (~exist ('cellSize', 'var'))
  cellSize = 10;
end
% lsgravMisfitSpeed lives in demo/, beside this folder: the script finds it with the
% modules and inst/ alone on the path.
addpath (fullfile (fileparts (mfilename ('fullpath')), '..', 'demo'));

% A section 1000 m wide and 400 m deep, one station at z = 0 over each column.
z = ((0:round (400 / cellSize) - 1)' + 0.5) * cellSize;   % cell-centre depths
x = ((0:round (1000 / cellSize) - 1) + 0.5) * cellSize;   % cell-centre positions
gridSize = [numel(z), numel(x)];
gridinfo = [z(1), z(end), x(1), x(end), 0, 0, x(1), x(end)];
rhos = [0 400];                                          % contrast 400 kg/m^3
[X, Z] = meshgrid (x, z);

% The true body, an ellipse, in cell units (negative inside); its data plus noise of
% 2% of the largest datum.
truePsi = (hypot ((X - 520) / 160, (Z - 170) / 70) - 1) * 70 / cellSize;
clean = fieldFromLevel (truePsi, rhos, gridinfo);
sigma = 0.02 * max (abs (clean(:)));
randn ('state', 11);
observed = clean + sigma * randn (size (clean));
chi2Of = @(g) sum (((observed(:) - g(:)) / sigma) .^ 2);
target = 3 * numel (observed);

% Start from a slab 40..300 m deep; bw 3, curvature weight 0.5, steps up to 1 cell.
startPsi = max (40 - Z, Z - 300) / cellSize;
dtMax = 1;
band = bandInit (startPsi, 3, 0.5, dtMax);            % curve points from the band
predicted = fieldFromLevel (band.Psi, rhos, gridinfo);
chi2 = chi2Of (predicted);
history = chi2;
dt = dtMax;
stopReason = 'maxIterations';
for iteration = 1:400
  if (chi2 <= target)
    stopReason = 'target';
    break;
  end
  if (isempty (band.curvePts))
    stopReason = 'bodyVanished';
    break;
  end
  % The speed at each curve point lowers the misfit; only relative sizes matter.
  speed = lsgravMisfitSpeed (band.curvePts, observed - predicted, gridinfo, gridSize, rhos(2));
  % Step control: retry from the same band with half the dt while chi^2 rises.
  while (true)
    band.dt = dt;
    trial = frontStep (band, speed);
    trialPredicted = fieldDeltaBand (predicted, trial.changedInd, trial.Psi, rhos, gridinfo);
    trialChi2 = chi2Of (trialPredicted);
    if (trialChi2 < chi2 || dt < dtMax / 256)
      break;
    end
    dt = dt / 2;
  end
  if (trialChi2 >= chi2)
    stopReason = 'noProgress';
    break;
  end
  dt = min (2 * dt, dtMax);                         % grow back after a success
  if (mod (iteration, 5) == 0)                      % resynchronise now and then
    trialPredicted = fieldFromLevel (trial.Psi, rhos, gridinfo);
    trialChi2 = chi2Of (trialPredicted);
    trial = bandRefresh (trial);                    % bandRefresh returns no dt
  end
  trial.curvePts = zeroLevelSet (trial.Psi);        % frontStep leaves them as they were
  band = trial;
  predicted = trialPredicted;
  chi2 = trialChi2;
  history(end + 1) = chi2;
end

printf ('seed loop: %s after %d steps, chi^2 %.4g -> %.4g (target %.4g, %d data)\n', ...
        stopReason, numel (history) - 1, history(1), chi2, target, numel (observed));
printf ('area: recovered %d cells, true %d\n', nnz (band.Psi <= 0), nnz (truePsi <= 0));

% lsgravPlot draws any struct with the fields of lsgravInvert's result.
result = struct ('Psi', band.Psi, 'predicted', predicted, 'chi2', history, ...
                 'targetChi2', target, 'iterations', numel (history) - 1, ...
                 'stopReason', stopReason, 'coverage', 'binary', 'model', 'seed');
lsgravPlot (result, 'seedLoop.png', 'section', lsgravSection (z, x), ...
            'stations', [x', zeros(numel (x), 1)], 'observed', observed, 'sigma', sigma, ...
            'truth', truePsi, 'title', 'the seed modules'' own loop');
