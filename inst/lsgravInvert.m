function result = lsgravInvert (observed, stations, section, contrast, startPsi, varargin)
  % LSGRAVINVERT  Level-set inversion of a gravity profile, compiled end to end.
  %
  %   result = lsgravInvert (observed, stations, section, contrast, startPsi, 'sigma', s, ...)
  %   result = lsgravInvert ('last')
  %
  %   Moves the boundary of a body of one density contrast until its gravity fits the
  %   data to the noise level. Every iteration runs in C++: curve points from the
  %   band's own zero crossings (sub-cell), the speed at each point from the shape
  %   derivative of the weighted misfit 1/2*sum(((observed - predicted)./sigma).^2),
  %   built from the same cell attraction as the forward model, one front step, the
  %   incremental gravity update of the cells whose coverage changed, and step control:
  %   a step that raises chi^2 is retried from the previous band with half the dt.
  %   Every 'resync' steps the data are recomputed in full (which can move chi^2 a
  %   little either way).
  %
  %   With fractional coverage (the default) each step moves the front along the best
  %   combination of the shape derivative and a uniform move (the mass, which the data
  %   fix far more firmly than the shape), with the length that minimises the
  %   linearised chi^2 as the first trial, never more than 'dt' (a move that gains less
  %   than a tenth of what that linear model promised is followed by a gradient step);
  %   this model takes each curve point for one cell of boundary, which keeps the steps
  %   short and the body compact. Once those steps have done their part (every step
  %   down to 1/256 of its first trial raises chi^2, for the combined move and then the
  %   gradient, or chi^2 fell by less than 1e-4 of itself over the last 10 steps) and the
  %   topology changes and pruning of a stop are made, the loop goes on with exact
  %   steps: the speed at a curve point is then the exact derivative of the misfit for a
  %   move there (a step changes the coverage of the cells on the coverage ramp, |Psi| <=
  %   1/2, that the point moves, so the speed is the mean of their residual-weighted
  %   whole-cell attractions), the move combines it, the uniform move and the last
  %   step's move (which keeps the steps from zigzagging), and its length minimises
  %   chi^2 linearised over the whole step, curvature term included. In those steps,
  %   where the curvature term would undo more than half of a step's first-order fall of
  %   chi^2 its weight is lowered for that step: 'alpha' smooths the body but never holds
  %   the fit above its target. The band is rebuilt once the front has moved a cell,
  %   keeping the level set of the cells on the coverage ramp.
  %
  %   With binary coverage (and the seed model) each step is frontStep's: the shape
  %   derivative alone (the attraction of a cell centred at each point), the band
  %   rebuilt every step and at each resync, dt growing back (doubling, up to 'dt')
  %   after a success. Binary chi^2 changes only when whole cells flip, so the loop
  %   often stops with 'noProgress' at one to a few times the target: binary coverage
  %   is for the seed loop and for forward modelling; inversions should use fractional
  %   coverage.
  %
  %   The physical model sums a changed cell (or a column run of them) by its closed
  %   form within 6 diagonals of a station and by its two-term multipole expansion beyond
  %   (2-D; within 1e-5 of the closed form), in the speeds and in the updates between
  %   resyncs; every resync and the final predicted data and chi^2 are the full
  %   closed-form model.
  %
  %   observed  S x 1 gz, or S x 2 [gz gx], in mGal (physical model). A NaN datum is
  %             left out. gz is positive downward, gx positive towards +x.
  %   stations  S x 2 [x z] station positions in metres (z positive down). With
  %             'model', 'seed' pass []: the seed stations are one per column.
  %   section   the section struct of lsgravSection (rows, columns, z0, dz, x0, dx);
  %             with 'model', 'seed' the 8 gridinfo values of fieldFromLevel.
  %   contrast  density contrast of the body in kg/m^3 (negative for a basin), or
  %             bounds [lo hi] of one sign when it is known only roughly: at every
  %             step the best contrast for the present body is fitted with the
  %             regional, by the same small least-squares solve, and clamped to the
  %             bounds; the speed uses the present contrast. A smaller and denser body
  %             often fits as well as a larger and lighter one, so the bounds say what
  %             the data cannot: result.contrastOnBound tells when the fit pressed
  %             against one, and an ensemble that varies the contrast shows the spread.
  %   startPsi  M x N starting level set, negative inside the body, in cell units, or
  %             [] (the default way to call it): the start built from the data, as
  %             lsgravStartModel (section, 'data', observed, stations, contrast, ...)
  %             returns it, honouring 'outside', 'inside' and 'strike' (physical model).
  %
  %   Options, as name-value pairs (defaults in brackets). The compiled module holds
  %   their table: lsgravInvertSession ('options') lists each with its accepted values.
  %     'sigma'          required: standard deviation of each datum, one value or one
  %                      per datum (size of observed), > 0 (a missing datum's may be
  %                      NaN), in the unit of observed
  %     'targetChi2'     stop when chi^2 <= this, a number > 0 [the number of data
  %                      used: the discrepancy principle]
  %     'maxIterations'  accepted steps at most, a whole number >= 0 [500]
  %     'alpha'          curvature weight >= 0; the speeds are scaled to largest size 1 [0.2]
  %     'bw'             band width, whole number >= 2 [3]
  %     'dt'             first and largest step, 0 < dt <= 1: the front moves at most
  %                      2*dt cells per step, which the band can always follow [1]
  %     'resync'         steps between full recomputations and band rebuilds [5]
  %     'tolerance'      0 <= tolerance < 1: stop with 'noProgress' when chi^2 fell
  %                      over the last 10 accepted steps by less than this fraction of
  %                      its excess over the target [1e-3]
  %     'coverage'       'fractional': a cell counts min(1, max(0, 1/2 - Psi)), so the
  %                      misfit changes smoothly as the front moves; 'binary': 1 where
  %                      Psi <= 0 ['fractional'; the seed model is always 'binary']
  %     'strike'         strike length in metres, >= 1e-6, Inf for 2-D [Inf]
  %     'outside'        logical M x N: cells that must stay outside the body (air
  %                      above topography, known background) [none]
  %     'inside'         logical M x N: cells that must stay inside (a drilled
  %                      intersection) [none]. Both masks are enforced after every
  %                      step, and the gravity follows the enforced body exactly.
  %     'verbose'        true, false, 1 or 0: one line per accepted step: iteration,
  %                      chi^2/target, mass per metre of strike, dt, seconds [false]
  %     'prune'          true, false, 1 or 0: when the loop ends, remove slivers and the
  %                      pieces the data do not need, then let the fit settle (below)
  %                      [true]
  %     'topology'       true, false, 1 or 0: when the loop stops at the target or for
  %                      lack of progress, change the body's topology where the data
  %                      ask for it, and run on (below) [true]
  %     'model'          'physical': whole-cell closed forms in mGal; 'seed': the
  %                      point cells of fieldFromLevel with gridinfo geometry
  %                      ['physical']
  %     'edges'          'extend': the covered cells of the first and last columns
  %                      continue outward 'extendTo' metres, one long rectangle (a prism
  %                      for a finite strike) per run of covered cells, so a basement, a
  %                      basin fill or a fault block does not stop at the section's ends;
  %                      'truncate': nothing beyond the cells ['extend' when the start
  %                      covers a cell of the first or the last column, a layer that
  %                      reaches the ends; else 'truncate'; the seed model truncates].
  %                      A continued layer's gravity is nearly uniform, so with a fitted
  %                      base level a compact body that reaches the ends under 'extend'
  %                      can grow into a layer the base level cancels: keep 'truncate'
  %                      for compact bodies. result.mass stays the mass inside the
  %                      section.
  %     'extendTo'       metres beyond the section's ends [1e6]. gz of the part beyond
  %                      is about 2/pi * depth / extendTo of a half-infinite slab's; in
  %                      2-D gx of a continued layer grows like log(extendTo): when
  %                      inverting gx, choose the distance the layer really reaches.
  %     'regional'       'none', 'constant', 'linear', 'quadratic' or 'cubic': a
  %                      polynomial in x for each measured component (the base level of
  %                      relative gravity, a trend from deeper sources), fitted with the
  %                      body at every step by weighted least squares; the speed comes
  %                      from the residual after it ['constant' with the physical model,
  %                      'none' with the seed model]. A constant can absorb part of a
  %                      wide body's anomaly when the profile is short: a standard error
  %                      of the base level near its size says so, and a profile that
  %                      reaches past the anomaly pins it.
  %
  %   The loop stops, and result.stopReason says why, when
  %     'target'         chi^2 <= targetChi2;
  %     'noProgress'     chi^2 has levelled off above the target in the exact steps
  %                      (for fractional coverage; binary: in its steps): every step down
  %                      to 1/256 of its first trial raises chi^2, or chi^2 fell over the
  %                      last 10 accepted steps by less than 'tolerance' times
  %                      chi^2 - target, a rate that would need more than 10/tolerance
  %                      further steps (10000 by default) to reach the target. It never
  %                      stops a chi^2 that falls faster; one that has stopped falling
  %                      stops 10 steps later;
  %     'maxIterations'  maxIterations steps were accepted;
  %     'bodyVanished'   the front is gone: no cell is inside any more (the coverage
  %                      ramp may leave a trace of mass just outside), or the body
  %                      fills the whole section;
  %     'interrupted'    Ctrl-C. The iterations run in chunks of about 0.25 s, so
  %                      Ctrl-C returns to the prompt within about that time, as an
  %                      interrupt; the state reached is kept, and
  %                      result = lsgravInvert ('last') returns it.
  %
  %   No stray slivers. When the loop stops for 'target', 'noProgress' or
  %   'maxIterations' (also at a start that fits already; not with maxIterations 0), and
  %   'prune' is true, what the data do not need is removed: every covered cell none of
  %   whose 3 x 3 neighbourhood is fully covered (a sheet thinner than a cell, or a
  %   speck; fractional coverage), and then every connected piece but the largest
  %   whose removal raises chi^2 by less than sqrt(2 * dataUsed), the spread of chi^2
  %   over the noise alone. Cells of
  %   'inside', and the pieces that hold one, stay. The removal is recorded as a step of
  %   dt 0, and the loop then settles again under its stop rules (up to maxIterations
  %   steps in all, or 50 more, whichever is more). When it stops, the removal is tried
  %   again, until nothing goes or it has been made 3 times.
  %
  %   Bodies that split and appear. A moving front cannot cut a body in two or start a
  %   new one. When the loop stops for 'target' or 'noProgress' and 'topology' is true
  %   (before the pruning), one change is tried, judged by the full model's chi^2 with
  %   noise = sqrt(2 * dataUsed), the spread of chi^2 over the noise alone:
  %     split     the cells an opening of the body by a disk of radius 2, 3 or 4 cells
  %               removes, where they join two pieces of at least 8 cells (a thin neck),
  %               are taken out when chi^2 rises by at most noise above the larger of
  %               chi^2 and targetChi2: the data do not need the neck;
  %     nucleate  while chi^2 > targetChi2: at the cell outside the body, farther than
  %               bw + 2 cells from the front, where the topological sensitivity (the
  %               misfit's fall for a cell of the contrast put in, the front's own speed)
  %               is largest, a disk of radius 2, 3 or 5 cells is added, the best kept
  %               when chi^2 falls by more than noise;
  %     hole      the same inside the body, where the data ask most for less mass.
  %   A change made is a step of dt 0, listed in result.topology, and the loop runs on
  %   from it under its stop rules (up to maxIterations, or 50 more steps), at most 8
  %   changes in all. The masks' cells never change.
  %
  %   result (an lsgravInvertResult; it prints briefly, struct (result) gives all):
  %     Psi          M x N final level set (negative inside)
  %     band         the final band structure (the fields of frontStep's result)
  %     predicted    predicted data, the size of observed, in its unit: the body's at
  %                  the final contrast plus the regional
  %     chi2         1 x (iterations+1): chi^2 at the start and after each step
  %     mass         1 x (iterations+1): anomalous mass per metre of strike, kg/m
  %                  (contrast times the covered area)
  %     dt           1 x iterations: the dt of each accepted step
  %     iterations   number of accepted steps
  %     stopReason   one of the texts above
  %     seconds      run time of the compiled loop
  %     targetChi2   the target used
  %     dataUsed     number of data that were not NaN
  %     model, coverage   as used
  %     contrast     the final contrast, kg/m^3 (the given one when it is known)
  %     contrastError  its standard error from the final fit (0 when known or on a bound)
  %     contrastBounds [lo hi] as given ([c c] when known)
  %     contrastOnBound  true when the best contrast for the final body lies on or
  %                  beyond a bound
  %     regional     degree (-1 ... 3), name, coefficients ((degree+1) x columns of
  %                  observed: row k the coefficient of (x - reference)^k, one column per
  %                  component), standardErrors (the same layout, from the final fit with
  %                  the shape held), units ({'mGal'; 'mGal/m'; ...}), reference (m, the
  %                  mean station position), atStations (the regional at the stations)
  %     massBeyondStations  kg/m: the part of the mass in cells beyond the first or
  %                  the last station, which the data constrain least
  %     pieces       1 x P struct of the body's connected pieces (cells with coverage
  %                  > 0, 8-neighbours), the largest first: mass (kg/m), area (m^2),
  %                  centroid [x z] (m)
  %     pruned       what the pruning removed: sliverCells, pieces (counts)
  %     topology     1 x changes cell of the topology changes made: 'split', 'nucleate',
  %                  'hole' (below)
  %     warnings     1 x W struct (reason, text) of the checks below that were met
  %
  %   Warnings for what looks wrong. Each check met is a warning
  %   lsgrav:lsgravInvert:<reason> (warning ('off', id) silences it; result.warnings
  %   keeps it) whose text says what looks wrong, the likely cause and what to check:
  %     stationsOutside    a station beyond the section's horizontal span
  %     stationsInBody     a station more than a cell below the top of the cells that
  %                        may hold the body (those not in 'outside'): [z x] given, or
  %                        elevation given as depth
  %     stationSpacing     the median station spacing below 0.1 or above 100 cells, or
  %                        every station at one x
  %     amplitudeTooLarge  a gz, at a station above the cells that may hold the body,
  %                        beyond twice what all those cells filled at the contrast
  %                        give there, by more than 3 sigma
  %     smallContrast      |contrast| below 10 kg/m^3
  %     shortStrike        a strike shorter than the cell's smaller side
  %     fewData            fewer than 5 data used
  %     dataWithinNoise    every datum within 2 sigma of zero
  %     zeroBodyFits       chi^2 of no body at all <= targetChi2
  %     startFits          chi^2 of the start <= targetChi2
  %     sigmaAboveScatter  the data's scatter from station to station (their second
  %                        differences along x over sqrt(6), 10 stations or more)
  %                        below a quarter of sigma
  %     massBeyondStations more than 10% of the final body's mass in columns beyond
  %                        the stations' span in x (result.massBeyondStations)
  %     contrastOnBound    the fitted contrast ended on one of its bounds
  %                        (result.contrastOnBound)
  %   The checks of the stations, the amplitude, the contrast, the strike and the
  %   scatter need the physical model. With a regional fitted, the amplitude and the
  %   noise are judged on the data less the regional they alone ask for.
  %
  %   Refusals raise errors lsgrav:lsgravInvert:<reason>, for example sizesDisagree,
  %   badSigma, noSigma, badMask, masksOverlap, noBody, noData, badOption.
  %
  %   Example:
  %     section = lsgravSection ((5:10:295)', 5:10:595);   % 30 x 60 cells of 10 m
  %     stations = [(5:10:595)', zeros(60, 1)];             % on the surface
  %     [X, Z] = meshgrid (5:10:595, (5:10:295)');
  %     R = 50;  g = 2 * 6.6743e-11 * 500 * pi * R^2 * 1e5;  % a buried cylinder, mGal
  %     r2 = (X(1, :)' - 300) .^ 2 + 120 ^ 2;
  %     observed = [g * 120 ./ r2, g * (300 - X(1, :)') ./ r2];
  %     r = lsgravInvert (observed, stations, section, 500, [], 'sigma', 0.01)
  %     [r.mass(end), 500 * pi * R^2]                       % recovered and true kg/m
  %
  %   See also lsgravSection, frontStep, fieldFromLevel.

  if (nargin == 1 && ischar (observed) && strcmp (observed, 'last'))
    result = lastInterrupted ();
    return;
  end
  if (nargin < 5)
    print_usage ();
  end
  [opts, core] = invertOptions (varargin);
  % The closing is arranged before the session exists: a Ctrl-C that lands as 'open'
  % returns then closes it instead of leaving it open.
  id = session ('reserve');
  cleanup = onCleanup (@() closeSession (id, columns (observed)));
  session ('open', id, realDouble (observed), realDouble (stations), section, realDouble (contrast), ...
           realDouble (startPsi), opts.sigma, opts.outside, opts.inside, core);
  while (! session ('run', id, 0.25))
  end
  r = session ('result', id, columns (observed));
  r.warnings = session ('advice', id);
  result = lsgravInvertResult (r);
  warnAbout (result.warnings);
  session ('close', id);
end

function warnAbout (advice)
  % Each check the problem or the result met, as a warning of its own identifier.
  for k = 1:numel (advice)
    warning (['lsgrav:lsgravInvert:' advice(k).reason], 'lsgravInvert: %s', advice(k).text);
  end
end

function varargout = session (varargin)
  % A call of the compiled module; its errors are lsgravInvert's, not the module's.
  try
    [varargout{1:nargout}] = lsgravInvertSession (varargin{:});
  catch err
    error (err.identifier, 'lsgravInvert: %s', regexprep (err.message, '^lsgravInvertSession: ', ''));
  end
end

function [opts, core] = invertOptions (args)
  % The options of the table in the compiled module (its defaults, checked there) and the
  % data arguments sigma, outside and inside.
  table = session ('options');
  opts = cell2struct ({table.default}, {table.name}, 2);
  opts.sigma = [];
  opts.outside = [];
  opts.inside = [];
  opts = nameValueOptions ('lsgravInvert', opts, args);
  opts.sigma = checkedSigma ('lsgravInvert', opts.sigma);
  core = rmfield (opts, {'sigma', 'outside', 'inside'});
end

function closeSession (id, dataColumns)
  % Runs when lsgravInvert ends. After a normal end the session is closed already; if
  % it is still open, Ctrl-C (or an error) ended the function: the loop is marked
  % interrupted and the state reached kept for lsgravInvert ('last').
  if (! lsgravInvertSession ('interrupt', id))
    return;
  end
  r = lsgravInvertSession ('result', id, dataColumns);
  lsgravInvertSession ('close', id);
  lastInterrupted (lsgravInvertResult (r));
  fprintf ('lsgravInvert: stopped (%s) after %d iterations; lsgravInvert (''last'') returns the state\n', ...
           r.stopReason, r.iterations);
end

function result = lastInterrupted (keep)
  persistent last;
  if (nargin > 0)
    last = keep;
  end
  if (isempty (last))
    error ('lsgrav:lsgravInvert:noInterrupted', 'lsgravInvert: no inversion has been interrupted');
  end
  result = last;
end
