function result = lsgravDemo (varargin)
  % LSGRAVDEMO  A level-set inversion of synthetic gravity data, start to end.
  %
  %   result = lsgravDemo ()
  %   result = lsgravDemo ('name', value, ...)
  %
  %   Two ellipses of positive density contrast lie in a section 1 km deep and 2 km
  %   wide, under a line of stations on the surface; their gravity (gz and gx in mGal,
  %   whole-cell closed forms), with 1% noise, is the data. Starting from the start
  %   built from the data (startPsi [], the default), lsgravInvert moves the body's
  %   boundary until chi^2 falls to the number of data (the noise level).
  %
  %   Options (defaults in brackets):
  %     'rows', 'columns'  grid size [100, 200]; the section stays 1 km x 2 km
  %     'iterations'       largest number of steps [500]
  %     'draw'             write the figure [true]
  %     'figure'           file of the figure ['lsgravDemo.png']
  %     'quiet'            no progress lines [false]
  %     'noise'            noise as a fraction of the largest datum [0.01]
  %     'seed'             seed of the noise [7]
  %     'start'            'data': the start built from the data; 'slab': a broad
  %                        shallow slab ['data']
  %     'bw', 'alpha', 'dt'  band width, curvature weight, largest step [3, 0.2, 1]
  %     'resync'           steps between full recomputations of the data [5]
  %
  %   result (an lsgravDemoResult, read like a struct; shown, it prints a short
  %   summary) holds the figures printed at the end:
  %     misfitReduction    first chi^2 / last chi^2
  %     chi2Ratio          last chi^2 / target (<= 1: the data are fitted to the noise)
  %     massError          (recovered - true) / true anomalous mass per metre
  %     columnCorrelation  correlation of the body's thickness per column with the
  %                        true one (where along the line the mass is)
  %     iou                intersection over union of the recovered and true bodies
  %     seconds            run time of the inversion loop
  %     iterations         accepted steps
  %   and inversion (the lsgravInvert result: chi2, mass, dt history, Psi, band, ...).
  %
  %   Gravity fixes the mass and where along the line it lies far better than its
  %   depth and shape: the overlap (iou) is shown, not promised.

  opts = demoOptions (varargin{:});
  model = demoModel (opts.rows, opts.columns);
  cellSize = model.depth(2) - model.depth(1);
  section = lsgravSection (model.depth, model.distance);
  stations = [model.distance(:), zeros(opts.columns, 1)];
  truePsi = model.truePsi / cellSize;          % the level sets in cell units
  startPsi = [];                               % the start from the data
  if (strcmp (opts.start, 'slab'))
    startPsi = model.startPsi / cellSize;
  end

  trueGravity = sectionGravity (truePsi, section, stations, model.contrast, 'coverage', 'fractional');
  sigma = opts.noise * max (abs (trueGravity(:)));
  rng (opts.seed);
  observed = trueGravity + sigma * randn (size (trueGravity));

  inversion = lsgravInvert (observed, stations, section, model.contrast, startPsi, ...
                            'sigma', sigma, 'maxIterations', opts.iterations, 'bw', opts.bw, ...
                            'alpha', opts.alpha, 'dt', opts.dt, 'resync', opts.resync, ...
                            'verbose', ~opts.quiet);
  trueMass = model.contrast * section.dx * section.dz * sum (coverage (truePsi(:)));
  result = lsgravDemoResult (scoreResult (inversion, truePsi, trueMass));
  printSummary (opts, result, trueMass);
  if (opts.draw)
    lsgravPlot (inversion, opts.figure, 'section', section, 'stations', stations, 'observed', observed, ...
                'sigma', sigma, 'truth', truePsi, 'resolution', 80, ...
                'title', sprintf ('lsgravDemo: two bodies under %d stations, %g%% noise', opts.columns, ...
                                  100 * opts.noise));
  end
end

function opts = demoOptions (varargin)
  opts = struct ('rows', 100, 'columns', 200, 'iterations', 500, 'draw', true, ...
                 'figure', 'lsgravDemo.png', 'quiet', false, 'noise', 0.01, ...
                 'bw', 3, 'alpha', 0.2, 'dt', 1, 'resync', 5, 'seed', 7, 'start', 'data');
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

function f = coverage (psi)
  % The fractional coverage of lsgravInvert's default: a one-cell ramp across the zero level.
  f = min (1, max (0, 0.5 - psi));
end

function scores = scoreResult (inversion, truePsi, trueMass)
  recovered = coverage (inversion.Psi);
  truth = coverage (truePsi);
  scores.misfitReduction = inversion.chi2(1) / inversion.chi2(end);
  scores.chi2Ratio = inversion.chi2(end) / inversion.targetChi2;
  scores.massError = (inversion.mass(end) - trueMass) / trueMass;
  c = corrcoef (sum (recovered, 1), sum (truth, 1));
  scores.columnCorrelation = c(1, 2);
  scores.iou = sum (min (recovered(:), truth(:))) / sum (max (recovered(:), truth(:)));
  scores.seconds = inversion.seconds;
  scores.iterations = inversion.iterations;
  scores.inversion = inversion;
end

function printSummary (opts, result, trueMass)
  if (opts.quiet)
    return;
  end
  r = result.inversion;
  fprintf ('\n%d x %d grid, %d iterations in %.2f s (%s)\n', size (r.Psi), r.iterations, ...
           r.seconds, r.stopReason);
  fprintf ('chi2 / target           %10.3f   (target %d, the number of data)\n', result.chi2Ratio, ...
           r.targetChi2);
  fprintf ('misfit reduction        %10.1f x\n', result.misfitReduction);
  fprintf ('mass error              %10.1f %%  (true %.4g kg/m, recovered %.4g)\n', ...
           100 * result.massError, trueMass, r.mass(end));
  fprintf ('column correlation      %10.3f\n', result.columnCorrelation);
  fprintf ('overlap (IoU)           %10.3f\n', result.iou);
end
