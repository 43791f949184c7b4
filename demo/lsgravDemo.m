function result = lsgravDemo (varargin)
  % LSGRAVDEMO  A level-set inversion of synthetic gravity data, start to end.
  %
  %   result = lsgravDemo ()
  %   result = lsgravDemo ('name', value, ...)
  %
  %   Two ellipses of positive density contrast lie under a line of stations; their
  %   gravity, with 1% noise, is the data. Starting from a broad shallow slab, the
  %   body's boundary is moved by frontStep with the speed that lowers the
  %   least-squares misfit (lsgravMisfitSpeed), the data are updated by fieldDeltaBand
  %   after each step and recomputed by fieldFromLevel every few steps. A step that
  %   would raise the misfit is retried from the previous band with half the dt.
  %
  %   Options (defaults in brackets):
  %     'rows', 'columns'  grid size [100, 200]; the section stays 1 km x 2 km
  %     'iterations'       largest number of steps [150]
  %     'draw'             write the figure [true]
  %     'figure'           file of the figure ['lsgravDemo.png']
  %     'quiet'            no progress lines [false]
  %     'noise'            noise as a fraction of the largest datum [0.01]
  %     'seed'             seed of the noise [7]
  %     'bw', 'alpha', 'dt'  band width, curvature weight, first step [3, 0.5, 1]
  %     'resync'           steps between full recomputations of the data [5]
  %
  %   result (an lsgravDemoResult, read like a struct; shown, it prints a short
  %   summary) holds the figures printed at the end:
  %     misfitReduction    first misfit / last misfit
  %     areaError          |recovered area - true area| / true area (the area times
  %                        the contrast is the anomalous mass)
  %     columnCorrelation  correlation of the body's thickness per column with the
  %                        true one (where along the line the mass is)
  %     iou                intersection over union of the recovered and true bodies
  %     seconds            run time of the inversion loop
  %     iterations         accepted steps
  %   and history (misfit and area per iteration) and band (the last band structure).
  %
  %   Gravity fixes the mass and where along the line it lies far better than its
  %   depth and shape: the overlap (iou) is shown, not promised.

  opts = demoOptions (varargin{:});
  model = demoModel (opts.rows, opts.columns);
  gridSize = [opts.rows, opts.columns];
  rhos = [0, model.contrast];
  gridinfo = model.gridinfo;

  trueGravity = fieldFromLevel (model.truePsi, rhos, gridinfo);
  observed = trueGravity + addNoise (trueGravity, opts.noise, opts.seed);
  misfitOf = @(g) sum ((observed(:) - g(:)) .^ 2);

  tic ();
  dt = opts.dt;
  band = bandInit (model.startPsi, opts.bw, opts.alpha, dt, zeroLevelSet (model.startPsi));
  computed = fieldFromLevel (band.Psi, rhos, gridinfo);
  misfit = misfitOf (computed);
  history.misfit = misfit;
  history.area = bodyArea (band.Psi);
  snapshots = {band.Psi};
  report (opts, 0, misfit / history.misfit(1), history.area(end), dt);

  for iteration = 1:opts.iterations
    if (isempty (band.curvePts))
      break;                                   % the body has vanished
    end
    speed = lsgravMisfitSpeed (band.curvePts, observed - computed, gridinfo, gridSize, ...
                         model.contrast);
    [trial, trialGravity, trialMisfit, dt] = ...
        stepWithControl (band, speed, dt, computed, misfit, misfitOf, rhos, gridinfo, opts);
    if (trialMisfit >= misfit)
      break;                                   % no step lowers the misfit any more
    end
    dt = min (2 * dt, opts.dt);                % let the step grow back after success
    trial.dt = dt;
    if (mod (iteration, opts.resync) == 0)
      trialGravity = fieldFromLevel (trial.Psi, rhos, gridinfo);
      trialMisfit = misfitOf (trialGravity);
      trial = bandRefresh (trial);
      trial.dt = dt;                           % bandRefresh returns no dt
    end
    trial.curvePts = zeroLevelSet (trial.Psi);
    band = trial;
    computed = trialGravity;
    misfit = trialMisfit;
    history.misfit(end + 1) = misfit;
    history.area(end + 1) = bodyArea (band.Psi);
    if (mod (iteration, 10) == 0)
      snapshots{end + 1} = band.Psi;
    end
    report (opts, iteration, misfit / history.misfit(1), history.area(end), dt);
  end
  computed = fieldFromLevel (band.Psi, rhos, gridinfo);
  seconds = toc ();

  scores = scoreResult (band.Psi, model.truePsi, history, misfitOf (computed), seconds);
  scores.history = history;
  scores.band = band;
  result = lsgravDemoResult (scores);
  printSummary (opts, result, model, gridSize);
  if (opts.draw)
    drawDemo (opts.figure, model, snapshots, band.Psi, observed, computed, history);
  end
end

function opts = demoOptions (varargin)
  opts = struct ('rows', 100, 'columns', 200, 'iterations', 150, 'draw', true, ...
                 'figure', 'lsgravDemo.png', 'quiet', false, 'noise', 0.01, ...
                 'bw', 3, 'alpha', 0.5, 'dt', 1, 'resync', 5, 'seed', 7);
  if (mod (numel (varargin), 2) ~= 0)
    error ('lsgrav:lsgravDemo:badOption', 'lsgravDemo: options come as name, value pairs');
  end
  for k = 1:2:numel (varargin)
    name = varargin{k};
    if (~ischar (name) || ~isfield (opts, name))
      error ('lsgrav:lsgravDemo:badOption', 'lsgravDemo: unknown option "%s"; known: %s', ...
             num2str (name), strjoin (fieldnames (opts)', ', '));
    end
    opts.(name) = varargin{k + 1};
  end
end

function noise = addNoise (gravity, level, seed)
  % Reproducible Gaussian noise of standard deviation level * max |gravity|.
  rng (seed);
  noise = level * max (abs (gravity(:))) * randn (size (gravity));
end

function [trial, gravity, misfit, dt] = stepWithControl (band, speed, dt, computed, ...
                                                          previousMisfit, misfitOf, rhos, gridinfo, opts)
  % One frontStep; while it would raise the misfit, retry from band with half the dt.
  smallest = opts.dt / 256;
  while (true)
    band.dt = dt;
    trial = frontStep (band, speed);
    if (~isstruct (trial))
      error ('lsgrav:lsgravDemo:frontStep', 'lsgravDemo: frontStep refused the band');
    end
    gravity = fieldDeltaBand (computed, trial.changedInd, trial.Psi, rhos, gridinfo);
    misfit = misfitOf (gravity);
    if (misfit < previousMisfit || dt <= smallest)
      return;
    end
    dt = dt / 2;
  end
end

function area = bodyArea (psi)
  % Area in cells; inside is Psi <= 0, as the gravity modules count it.
  area = sum (psi(:) <= 0);
end

function result = scoreResult (psi, truePsi, history, finalMisfit, seconds)
  inside = psi <= 0;
  truth = truePsi <= 0;
  result.misfitReduction = history.misfit(1) / finalMisfit;
  result.areaError = abs (sum (inside(:)) - sum (truth(:))) / sum (truth(:));
  thickness = sum (inside, 1);
  trueThickness = sum (truth, 1);
  c = corrcoef (thickness, trueThickness);
  result.columnCorrelation = c(1, 2);
  result.iou = sum (inside(:) & truth(:)) / sum (inside(:) | truth(:));
  result.seconds = seconds;
  result.iterations = numel (history.misfit) - 1;
end

function report (opts, iteration, relativeMisfit, area, dt)
  if (~opts.quiet)
    fprintf ('iter %4d  misfit/first %9.3e  area %5d cells  dt %6.4f  %6.2f s\n', ...
             iteration, relativeMisfit, area, dt, toc ());
  end
end

function printSummary (opts, result, model, gridSize)
  if (opts.quiet)
    return;
  end
  cellArea = (model.gridinfo(2) - model.gridinfo(1)) / (gridSize(1) - 1) * ...
         (model.gridinfo(4) - model.gridinfo(3)) / (gridSize(2) - 1);
  trueArea = sum (model.truePsi(:) <= 0);
  fprintf ('\n%d x %d grid, %d iterations in %.1f s\n', gridSize, result.iterations, ...
           result.seconds);
  fprintf ('misfit reduction        %10.1f x\n', result.misfitReduction);
  fprintf ('area error              %10.1f %%  (true %d cells, %.3g m^2; recovered %d)\n', ...
           100 * result.areaError, trueArea, trueArea * cellArea, result.history.area(end));
  fprintf ('column correlation      %10.3f\n', result.columnCorrelation);
  fprintf ('overlap (IoU)           %10.3f\n', result.iou);
end
