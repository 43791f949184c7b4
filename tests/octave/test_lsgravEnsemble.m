function test_lsgravEnsemble ()
  % The default ensemble on two bodies whose data come from closed forms: a buried
  % cylinder (the line mass: gz = 2 G m z / (x^2 + z^2)) and a shallow rectangular basin
  % of negative contrast (the 2-D rectangle by the corner formula). The ensemble must cover
  % the truth: the true mass and the true centroid within the members' range, the p >= 0.5
  % region overlapping the true body with IoU >= 0.5, and no cell outside the body and more
  % than 2 cells from it at p >= 0.9. One thread and eight give the same bits, a noise
  % seed the same draw.
  G = 6.6743e-11;
  section = lsgravSection ((5:10:295)', 5:10:595);          % 30 x 60 cells of 10 m
  [X, Z] = meshgrid (5:10:595, (5:10:295)');
  stations = [(5:10:595)', zeros(60, 1)];
  x = stations(:, 1);

  % The cylinder: R 50 m at 150 m, 500 kg/m^3.
  R = 50;  depth = 150;  rho = 500;
  lineMass = rho * pi * R ^ 2;
  gz = 2 * G * lineMass * depth ./ ((x - 300) .^ 2 + depth ^ 2) * 1e5;
  truth = hypot (X - 300, Z - depth) <= R;
  cylinder = struct ('name', 'cylinder', 'observed', gz, 'contrast', rho, 'truth', truth, ...
                     'mass', lineMass, 'centroid', [300 depth]);

  % The basin: -300 kg/m^3 from x 200 to 400 m, z 0 to 80 m. gz of a 2-D rectangle of
  % density rho: 2 G rho sum over corners of +/- (x ln r + z theta), corners relative to
  % the station (x to the right, z down), theta = atan2 (x, z).
  rho = -300;  corners = [200 400];  depths = [0 80];
  gz = zeros (size (x));
  for i = 1:2
    for j = 1:2
      u = corners(i) - x;  w = depths(j);
      sign = (-1) ^ (i + j);
      term = w .* atan2 (u, w) + u .* log (hypot (u, w) + (hypot (u, w) == 0));
      gz = gz + sign * term;
    end
  end
  gz = 2 * G * rho * gz * 1e5;
  truth = X > 200 & X < 400 & Z < 80;
  basin = struct ('name', 'basin', 'observed', gz, 'contrast', rho, 'truth', truth, ...
                  'mass', rho * 200 * 80, 'centroid', [300 40]);

  for body = [cylinder, basin]
    sigma = 0.01 * max (abs (body.observed));
    e = lsgravEnsemble (body.observed, stations, section, body.contrast, 'sigma', sigma);
    assert (e.fitting >= 0.5 * numel (e.fits), '%s: %d of %d members fit', body.name, e.fitting, ...
            numel (e.fits));
    m = sort (e.massRange);
    assert (m(1) <= body.mass && body.mass <= m(2), '%s: true mass %.4g outside [%.4g %.4g]', ...
            body.name, body.mass, m);
    for k = 1:2
      c = sort (e.centroidRange(:, k));
      assert (c(1) <= body.centroid(k) + 5 && body.centroid(k) - 5 <= c(2), ...
              '%s: true centroid %g outside [%g %g] (+/- half a cell)', body.name, body.centroid(k), c);
    end
    probable = e.probability >= 0.5;
    iou = nnz (probable & body.truth) / nnz (probable | body.truth);
    assert (iou >= 0.5, '%s: IoU of p >= 0.5 with the truth %.2f', body.name, iou);
    far = ! conv2 (double (body.truth), ones (5), 'same');   % more than 2 cells from the body
    assert (! any (e.probability(far) >= 0.9), '%s: %d cells far outside at p >= 0.9', body.name, ...
            nnz (e.probability(far) >= 0.9));
    % The trade-off table holds every finished member, by contrast.
    assert (numel (e.tradeoff.contrast) == nnz (e.finished) && issorted (e.tradeoff.contrast));
    printf ('%s: %d of %d fit, mass [%.4g %.4g] (true %.4g), IoU %.2f\n', body.name, e.fitting, ...
            numel (e.fits), m, body.mass, iou);
  end

  % lsgravPlot draws the map with the true body.
  h = lsgravPlot (e, 'stations', stations, 'truth', basin.truth);
  cleanupFigure = onCleanup (@() close (h));
  for tag = {'probability', 'probable', 'truth', 'stations'}
    assert (! isempty (findobj (h, 'tag', tag{1})), 'the map has no %s', tag{1});
  end

  % Threads: one and eight give the same members, bit for bit.
  one = lsgravEnsemble (cylinder.observed, stations, section, 500, 'sigma', 0.01, 'threads', 1);
  eight = lsgravEnsemble (cylinder.observed, stations, section, 500, 'sigma', 0.01, 'threads', 8);
  assert (isequal (one.probability, eight.probability));
  for k = 1:numel (one.members)
    assert (isequal (one.members{k}.Psi, eight.members{k}.Psi) && ...
            isequal (one.members{k}.chi2, eight.members{k}.chi2), 'member %d differs', k);
  end
  % A noise seed is one draw: the same seed twice gives the same member, another seed another.
  seeds = lsgravEnsemble (cylinder.observed, stations, section, 500, 'sigma', 0.01, 'starts', {}, ...
                          'contrasts', [], 'noise', 2, 'seed', 7);
  again = lsgravEnsemble (cylinder.observed, stations, section, 500, 'sigma', 0.01, 'starts', {}, ...
                          'contrasts', [], 'noise', 1, 'seed', 7);
  assert (isequal (seeds.members{1}.chi2, again.members{1}.chi2));
  assert (! isequal (seeds.members{1}.chi2, seeds.members{2}.chi2));

  % Member kinds: a mask start, alphas and regionals, each a member of its own.
  mask = hypot (X - 300, Z - 100) < 40;
  kinds = lsgravEnsemble (cylinder.observed, stations, section, [400 600], 'sigma', 0.01, ...
                          'starts', {mask, [50 100]}, 'contrasts', [450 550], 'alphas', 0.5, ...
                          'noise', 0, 'regionals', {'none', 'linear'});
  assert (numel (kinds.members) == 7 && all (kinds.finished), strjoin (kinds.errors, '; '));
  % The contrast members keep theirs; the others fit theirs within the bounds.
  assert (all (ismember ([450 550], kinds.tradeoff.contrast)));
  assert (all (kinds.tradeoff.contrast >= 400 & kinds.tradeoff.contrast <= 600));
  assert (kinds.members{1}.chi2(1) > kinds.members{1}.chi2(end));   % it moved from the mask

  % Refusals.
  refusals = {
    {'sigma', 0.01, 'starts', {ones(3)}}, 'badMember'
    {'starts', {}}, 'noSigma'
    {'sigma', 0.01, 'members', 3}, 'badOption'
    {'sigma', 0.01, 'noise', -1}, 'badOption'
    {'sigma', 0.01, 'starts', {}, 'contrasts', [], 'noise', 0}, 'badMember'
    {'sigma', 0.01, 'model', 'seed'}, 'badOption'
  };
  for k = 1:rows (refusals)
    try
      lsgravEnsemble (cylinder.observed, stations, section, 500, refusals{k, 1}{:});
      error ('test:noRefusal', 'refusal %d: no error', k);
    catch err
      assert (strcmp (err.identifier, ['lsgrav:lsgravEnsemble:' refusals{k, 2}]), ...
              'refusal %d: %s: %s', k, err.identifier, err.message);
    end
  end
end
