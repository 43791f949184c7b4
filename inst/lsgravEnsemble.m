function ensemble = lsgravEnsemble (observed, stations, section, contrast, varargin)
  % LSGRAVENSEMBLE  Many inversions of one survey, and what the ones that fit agree on.
  %
  %   e = lsgravEnsemble (observed, stations, section, contrast, 'sigma', s, ...)
  %   e = lsgravEnsemble ('last')
  %
  %   Runs one lsgravInvert of the survey per member, in C++ on the module's threads, one
  %   member per thread. Each member changes one thing of the shared problem: its start,
  %   its contrast, alpha, the noise or the regional. A member runs exactly as lsgravInvert
  %   runs it, so every thread count gives the same results, bit for bit. The arguments
  %   are lsgravInvert's (physical model), without startPsi; 'sigma' is required.
  %
  %   Members, one per entry of each list below, in this order (defaults in brackets):
  %     'starts'     cell of starts: [] or 'data' (the start from the member's data), an
  %                  M x N level set, a logical M x N mask of the body's cells, or
  %                  [top bottom] for a slab between those depths (m) under the middle
  %                  80% of the section's width (so that it does not reach the ends)
  %                  [{[]} and three slabs: the section's depth d below its top t, the
  %                  slabs [t+d/6 t+d/3], [t+5d/12 t+7d/12], [t+2d/3 t+5d/6]]
  %     'contrasts'  known contrasts (kg/m^3), each a member from the data start [with
  %                  bounds [lo hi]: 5 evenly from lo to hi; a known contrast c:
  %                  0.8*c and 1.25*c]. Together they trace the depth-contrast trade-off:
  %                  a lighter body fits deeper and larger.
  %     'noise'      members whose data are the observed plus Gaussian noise of 'sigma',
  %                  from the data start, with twice the target chi^2 (the data's own
  %                  noise and the redrawn noise) [4]; 'seed' the first member's seed, the
  %                  next seed + 1, ... [0]. The draw is the same for a seed in every host.
  %     'alphas'     curvature weights, each a member from the data start [none]
  %     'regionals'  regional degrees (-1 none ... 3) or a cell of their names
  %                  ('none', 'constant', ...), each a member from the data start [none]
  %     'threads'    threads at most [every core, or LSGRAV_NUM_THREADS]
  %   The options of lsgravInvert ('alpha', 'regional', 'outside', 'inside', ...) hold for
  %   every member but where the member changes them.
  %
  %   e, a struct:
  %     members      1 x K cell of the members' lsgravInvertResult ([] for a member that
  %                  failed or did not start)
  %     labels, errors  1 x K cells: each member's label and the text of its error ('')
  %     finished     1 x K logical: stopped for a reason other than an interrupt
  %     fits         1 x K logical: finished with chi^2 <= its target
  %     fitting      the number of fitting members
  %     probability  M x N: the fraction of the fitting members whose body holds the cell
  %                  (Psi <= 0); zeros when none fits
  %     massMean, massSpread, massRange   kg/m: mean, standard deviation and [min max] of
  %                  the final masses, over the fitting members (the finished ones when none
  %                  fits)
  %     centroidMean, centroidSpread  [x z] (m) of the bodies' area-weighted centroids,
  %     centroidRange  [xmin zmin; xmax zmax], over the same members
  %     tradeoff     the finished members by contrast: member, contrast, chi2, mass, depth
  %                  (the centroid's z), fits, as columns
  %     section      the section
  %     stopReason   'done' or 'interrupted'
  %   lsgravPlot (e) draws the probability map.
  %
  %   Ctrl-C stops the ensemble within a second (the members run in chunks of 0.25 s);
  %   e = lsgravEnsemble ('last') then returns it with the members finished so far.
  %
  %   Refusals raise lsgrav:lsgravEnsemble:<reason>: those of lsgravInvert and badMember.
  %
  %   Example:
  %     section = lsgravSection ((5:10:195)', 5:10:395);   % 20 x 40 cells of 10 m
  %     stations = [(5:10:395)', zeros(40, 1)];
  %     R = 40;  z = 100;  g = 2 * 6.6743e-11 * 400 * pi * R^2 * 1e5;   % a cylinder, mGal
  %     observed = g * z ./ ((stations(:, 1) - 200) .^ 2 + z ^ 2);
  %     e = lsgravEnsemble (observed, stations, section, 400, 'sigma', 0.002, ...
  %                         'contrasts', [], 'noise', 2);
  %     [e.fitting, e.massRange, 400 * pi * R^2]          % fitting members, range, truth
  %
  %   See also lsgravInvert, lsgravStartModel, lsgravPlot.

  if (nargin == 1 && ischar (observed) && strcmp (observed, 'last'))
    ensemble = lastInterrupted ();
    return;
  end
  if (nargin < 4)
    print_usage ();
  end
  [opts, core, own] = ensembleOptions (varargin);
  own = withDefaults (own, section, contrast);
  members = memberList (own, section);
  id = session ('reserve');
  cleanup = onCleanup (@() closeEnsemble (id, columns (observed), section));
  session ('openEnsemble', id, realDouble (observed), realDouble (stations), section, ...
           realDouble (contrast), opts.sigma, opts.outside, opts.inside, core, members);
  while (! session ('run', id, 0.25, own.threads))
  end
  ensemble = ensembleResult (session ('result', id, columns (observed)), section, 'done');
  session ('close', id);
end

function e = ensembleResult (e, section, stopReason)
  for k = 1:numel (e.results)
    if (! isempty (e.results{k}))
      e.results{k} = lsgravInvertResult (e.results{k});
    end
  end
  e.members = e.results;
  e = rmfield (e, 'results');
  e.section = section;
  e.stopReason = stopReason;
end

function members = memberList (own, section)
  % The members as the module takes them: label, startPsi, contrast, alpha, noiseSeed,
  % regionalDegree ([] for the problem's).
  members = struct ('label', {}, 'startPsi', {}, 'contrast', {}, 'alpha', {}, 'noiseSeed', {}, ...
                    'regionalDegree', {});
  blank = struct ('label', '', 'startPsi', [], 'contrast', [], 'alpha', [], 'noiseSeed', [], ...
                  'regionalDegree', []);
  starts = own.starts;
  if (! iscell (starts))
    starts = {starts};
  end
  for k = 1:numel (starts)
    [m.startPsi, m.label] = startOf (starts{k}, section);
    members(end + 1) = setfields (blank, m);
  end
  for c = own.contrasts(:)'
    members(end + 1) = setfields (blank, struct ('label', sprintf ('contrast %g', c), 'contrast', c));
  end
  for s = own.seed + (0:own.noise - 1)
    members(end + 1) = setfields (blank, struct ('label', sprintf ('noise %d', s), 'noiseSeed', s));
  end
  for a = own.alphas(:)'
    members(end + 1) = setfields (blank, struct ('label', sprintf ('alpha %g', a), 'alpha', a));
  end
  names = {'none', 'constant', 'linear', 'quadratic', 'cubic'};
  regionals = own.regionals;
  if (! iscell (regionals))
    regionals = num2cell (regionals);
  end
  for k = 1:numel (regionals)
    d = regionals{k};
    if (ischar (d))
      d = find (strcmpi (d, names)) - 2;
      if (isempty (d))
        error ('lsgrav:lsgravEnsemble:badMember', ...
               'lsgravEnsemble: a regional is one of none, constant, linear, quadratic, cubic');
      end
    end
    members(end + 1) = setfields (blank, struct ('label', sprintf ('regional %d', d), 'regionalDegree', d));
  end
  if (isempty (members))
    error ('lsgrav:lsgravEnsemble:badMember', 'lsgravEnsemble: the lists give no member');
  end
end

function s = setfields (s, changes)
  for name = fieldnames (changes)'
    s.(name{1}) = changes.(name{1});
  end
end

function [psi, label] = startOf (start, section)
  if (isempty (start) || (ischar (start) && strcmpi (start, 'data')))
    psi = [];
    label = 'start from the data';
  elseif (islogical (start))
    psi = lsgravStartModel (section, 'mask', start);
    label = sprintf ('start from a mask of %d cells', nnz (start));
  elseif (isnumeric (start) && numel (start) == 2)
    width = section.columns * section.dx;
    left = section.x0 - section.dx / 2;
    psi = lsgravStartModel (section, 'slab', double (start(:)'), 'x', left + width * [0.1 0.9]);
    label = sprintf ('start slab %g-%g m', start(1), start(2));
  elseif (isnumeric (start))
    psi = double (start);
    label = 'start given';
  else
    error ('lsgrav:lsgravEnsemble:badMember', ['lsgravEnsemble: a start is [] or ''data'', a ' ...
           'level set, a logical mask or [top bottom] of a slab']);
  end
end

function [opts, core, own] = ensembleOptions (args)
  table = session ('options');
  opts = cell2struct ({table.default}, {table.name}, 2);
  opts.sigma = [];
  opts.outside = [];
  opts.inside = [];
  ownNames = {'starts', 'contrasts', 'alphas', 'noise', 'seed', 'regionals', 'threads'};
  for k = 1:numel (ownNames)
    opts.(ownNames{k}) = 'default';
  end
  opts = nameValueOptions ('lsgravEnsemble', opts, args);
  opts.sigma = checkedSigma ('lsgravEnsemble', opts.sigma);
  own = struct ();
  for k = 1:numel (ownNames)
    own.(ownNames{k}) = opts.(ownNames{k});
  end
  core = rmfield (opts, [{'sigma', 'outside', 'inside'}, ownNames]);
end

function own = withDefaults (own, section, contrast)
  % The default members: the data start, three slabs, contrasts over the bounds (or 0.8
  % and 1.25 times a known one), 4 noise members.
  top = section.z0 - section.dz / 2;
  d = section.rows * section.dz;
  defaults.starts = {[], top + d * [1/6 1/3], top + d * [5/12 7/12], top + d * [2/3 5/6]};
  if (isnumeric (contrast) && numel (contrast) == 2)
    defaults.contrasts = linspace (contrast(1), contrast(2), 5);
  else
    defaults.contrasts = [0.8 1.25] * double (contrast(1));
  end
  defaults.alphas = [];
  defaults.noise = 4;
  defaults.seed = 0;
  defaults.regionals = [];
  defaults.threads = 0;
  for name = fieldnames (defaults)'
    if (ischar (own.(name{1})) && strcmp (own.(name{1}), 'default'))
      own.(name{1}) = defaults.(name{1});
    end
  end
  for name = {'noise', 'seed', 'threads'}
    v = own.(name{1});
    if (! (isnumeric (v) && isscalar (v) && isreal (v) && v >= 0 && v == fix (v)))
      error ('lsgrav:lsgravEnsemble:badOption', 'lsgravEnsemble: %s must be a whole number >= 0', name{1});
    end
  end
  for name = {'contrasts', 'alphas'}
    if (! (isnumeric (own.(name{1})) && isreal (own.(name{1}))))
      error ('lsgrav:lsgravEnsemble:badOption', 'lsgravEnsemble: %s must be real numbers', name{1});
    end
  end
end

function varargout = session (varargin)
  % A call of the compiled module; its errors are lsgravEnsemble's.
  try
    [varargout{1:nargout}] = lsgravInvertSession (varargin{:});
  catch err
    id = regexprep (err.identifier, '^lsgrav:lsgravInvert:', 'lsgrav:lsgravEnsemble:');
    error (id, 'lsgravEnsemble: %s', regexprep (err.message, '^lsgrav(InvertSession|Invert): ', ''));
  end
end

function closeEnsemble (id, dataColumns, section)
  % After a normal end the ensemble is closed already; if it is still open, Ctrl-C (or an
  % error) ended the function: the members finished so far are kept for ('last').
  if (! lsgravInvertSession ('interrupt', id))
    return;
  end
  e = ensembleResult (lsgravInvertSession ('result', id, dataColumns), section, 'interrupted');
  lsgravInvertSession ('close', id);
  lastInterrupted (e);
  fprintf ('lsgravEnsemble: stopped after %d of %d members; lsgravEnsemble (''last'') returns them\n', ...
           nnz (e.finished), numel (e.finished));
end

function e = lastInterrupted (keep)
  persistent last;
  if (nargin > 0)
    last = keep;
  end
  if (isempty (last))
    error ('lsgrav:lsgravEnsemble:noInterrupted', 'lsgravEnsemble: no ensemble has been interrupted');
  end
  e = last;
end
