function perIteration = peerLoop (observed, gridinfo, contrast, start, iterations)
  % The inversion loop as written in Octave on the modules (the demo's loop before
  % lsgravInvert): seconds per iteration over the given number of iterations.
  rhos = [0 contrast];
  gridSize = size (start);
  misfitOf = @(g) sum ((observed(:) - g(:)) .^ 2);
  dt = 1;
  band = bandInit (start, 3, 0.5, dt, zeroLevelSet (start));
  computed = fieldFromLevel (band.Psi, rhos, gridinfo);
  misfit = misfitOf (computed);
  tic ();
  for iteration = 1:iterations
    speed = lsgravMisfitSpeed (band.curvePts, observed - computed, gridinfo, gridSize, contrast);
    while (true)
      band.dt = dt;
      trial = frontStep (band, speed);
      gravity = fieldDeltaBand (computed, trial.changedInd, trial.Psi, rhos, gridinfo);
      trialMisfit = misfitOf (gravity);
      if (trialMisfit < misfit || dt <= 1 / 256)
        break;
      end
      dt = dt / 2;
    end
    dt = min (2 * dt, 1);
    trial.dt = dt;
    if (mod (iteration, 5) == 0)
      gravity = fieldFromLevel (trial.Psi, rhos, gridinfo);
      trialMisfit = misfitOf (gravity);
      trial = bandRefresh (trial);
      trial.dt = dt;
    end
    trial.curvePts = zeroLevelSet (trial.Psi);
    band = trial;
    computed = gravity;
    misfit = trialMisfit;
  end
  perIteration = toc () / iterations;
end
