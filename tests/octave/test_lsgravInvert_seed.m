function test_lsgravInvert_seed ()
  % 'model', 'seed' runs the loop a user writes on the modules (frontStep,
  % fieldDeltaBand, fieldFromLevel, bandRefresh) step for step: the same chi^2 after
  % every step, the same dt, the same final level set. The loop below is that module
  % loop, with the shape derivative of the weighted misfit written out for point cells.
  [observed, gridinfo, start, sigma] = seedCase ();
  contrast = 400;
  opts = struct ('bw', 3, 'alpha', 0.5, 'dt', 1, 'resync', 5, 'iterations', 40);

  expected = moduleLoop (observed, gridinfo, contrast, start, sigma, opts);
  r = lsgravInvert (observed, [], gridinfo, contrast, start, 'sigma', sigma, 'model', 'seed', ...
                    'bw', opts.bw, 'alpha', opts.alpha, 'dt', opts.dt, 'resync', opts.resync, ...
                    'maxIterations', opts.iterations, 'targetChi2', 1e-9);
  assert (r.stopReason, expected.stopReason);
  assert (r.iterations, numel (expected.chi2) - 1);
  assert (r.chi2, expected.chi2, -1e-9);
  assert (r.dt, expected.dt);
  assert (r.Psi, expected.Psi, 1e-9);
  assert (r.predicted, fieldFromLevel (r.Psi, [0 contrast], gridinfo), -1e-9);
  assert (r.band.Psi, r.Psi);
end

function [observed, gridinfo, start, sigma] = seedCase ()
  z = ((0:23)' + 0.5) * 10;
  x = ((0:47) + 0.5) * 10;
  [X, Z] = meshgrid (x, z);
  truth = (hypot ((X - 200) / 1.5, Z - 110) - 40) / 10;
  gridinfo = [z(1) z(end) x(1) x(end) 0 0 x(1) x(end)];
  g = fieldFromLevel (truth, [0 400], gridinfo);
  sigma = 0.01 * max (abs (g(:)));
  observed = g + sigma * reshape (sin (1:numel (g)), size (g));   % fixed, noise-like
  start = max (abs (Z - 120) - 60, abs (X - 240) - 170) / 10;
end

function out = moduleLoop (observed, gridinfo, contrast, start, sigma, opts)
  rhos = [0 contrast];
  chi2Of = @(g) sum (((observed(:) - g(:)) / sigma) .^ 2);
  dt = opts.dt;
  band = bandInit (start, opts.bw, opts.alpha, dt);
  g = fieldFromLevel (band.Psi, rhos, gridinfo);
  out.chi2 = chi2Of (g);
  out.dt = [];
  out.stopReason = 'maxIterations';
  for iteration = 1:opts.iterations
    w = (observed - g) / sigma ^ 2;
    speed = pointSensitivity (band.curvePts, w, gridinfo, size (start));
    speed = speed / max (abs (speed));
    while (true)
      band.dt = dt;
      trial = frontStep (band, speed);
      trialG = fieldDeltaBand (g, trial.changedInd, trial.Psi, rhos, gridinfo);
      if (chi2Of (trialG) <= out.chi2(end) || dt <= opts.dt / 256)
        break;
      end
      dt = dt / 2;
    end
    if (chi2Of (trialG) > out.chi2(end))
      out.stopReason = 'noProgress';           % every step raises chi^2
      break;
    end
    out.dt(end + 1) = dt;
    if (mod (iteration, opts.resync) == 0)
      trial = bandRefresh (trial);
      trialG = fieldFromLevel (trial.Psi, rhos, gridinfo);
    end
    dt = min (2 * dt, opts.dt);
    trial.dt = dt;
    trial.curvePts = zeroCrossings (trial);
    band = trial;
    g = trialG;
    out.chi2(end + 1) = chi2Of (g);
    if (iteration >= 10 && out.chi2(end - 10) - out.chi2(end) < 1e-3 * out.chi2(end - 10))
      out.stopReason = 'noProgress';           % less than 0.1% over 10 steps
      break;
    end
  end
  out.Psi = band.Psi;
end

function speed = pointSensitivity (curvePts, w, gridinfo, gridSize)
  % sum over stations of w .* the attraction of a point cell at each curve point
  rowStep = (gridinfo(2) - gridinfo(1)) / (gridSize(1) - 1);
  columnStep = (gridinfo(4) - gridinfo(3)) / (gridSize(2) - 1);
  X = gridinfo(1) + gridinfo(5) + curvePts(:, 1) * rowStep;
  stations = gridinfo(7) + (0:gridSize(2) - 1) * columnStep;
  H = (gridinfo(3) + curvePts(:, 2) * columnStep) - stations;
  X = repmat (X, 1, gridSize(2));
  inverseCube = (X .^ 2 + H .^ 2) .^ -1.5;
  speed = (X .* inverseCube) * w(:, 1) + (H .* inverseCube) * w(:, 2);
end

function pts = zeroCrossings (band)
  % The crossings on the next-row and next-column edge of every layer-0 pixel, in band order.
  [M, N] = size (band.Psi);
  pts = zeros (0, 2);
  for p = band.headLocs(1) + 1:band.headLocs(2)
    k = double (band.indices(p));
    r = mod (k, M);
    c = floor (k / M);
    for step = [1 1 0; M 0 1]'
      [delta, dr, dc] = deal (step(1), step(2), step(3));
      if (r + dr >= M || c + dc >= N)
        continue;
      end
      a = band.Psi(k + 1);
      b = band.Psi(k + delta + 1);
      if ((a < 0) != (b < 0))
        t = -a / (b - a);
        pts(end + 1, :) = [r + t * dr, c + t * dc];
      end
    end
  end
end
