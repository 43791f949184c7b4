function s = makeBand (Psi, bw, alpha, dt)
  % s = makeBand (Psi, bw, alpha, dt): the first band structure (full form) of the
  % level-set grid Psi, built in plain Octave the way the engine builds a band:
  % layer 0 from the sign-change pairs of 4-neighbours in whole-grid scan order, each
  % pixel keeping the smallest interpolated fraction; layers 1..bw grown one
  % 4-neighbour ring at a time; signed band values written into Psi. curvePts holds the
  % zero crossings along the grid edges as a K x 2 [row col] 0-based matrix.
  [M, N] = size (Psi);
  values = Psi(:);
  locNB = -ones (M, N, 'int32');
  k = (0:M*N-1)';
  r = mod (k, M);
  c = floor (k / M);

  % Sign-change pairs (a, b), in scan order: per pixel the next-column pair first.
  a = [k(c < N-1); k(r < M-1)];
  b = [a(1:nnz (c < N-1)) + M; k(r < M-1) + 1];
  order = [2 * a(1:nnz (c < N-1)); 2 * k(r < M-1) + 1];
  [~, scan] = sort (order);
  a = a(scan);
  b = b(scan);
  crossing = (values(a+1) < 0) ~= (values(b+1) < 0);
  a = a(crossing);
  b = b(crossing);
  t = -values(a+1) ./ (values(b+1) - values(a+1));
  curvePts = [r(a+1) + t .* (r(b+1) - r(a+1)), c(a+1) + t .* (c(b+1) - c(a+1))];

  % Offers t to a, then 1 - t to b; a pixel's position is its first offer.
  offered = reshape ([a'; b'], [], 1);
  value = reshape ([t'; 1 - t'], [], 1);
  [indices, dist, parents] = firstOffers (offered, value, -ones (size (offered)));
  locNB(indices+1) = 0:numel (indices) - 1;
  headLocs = [0; numel(indices)];

  steps = [M, -M, -1, 1];
  for layer = 1:bw
    from = (headLocs(end-1):headLocs(end)-1)';
    d = indices(from+1);
    rd = mod (d, M);
    cd = floor (d / M);
    exists = [cd ~= N-1, cd ~= 0, rd ~= 0, rd ~= M-1];
    q = d + steps;                       % neighbours in visiting order, per row
    p = repmat (from, 1, 4);
    v = repmat (dist(from+1) + 1, 1, 4);
    q = q'; p = p'; v = v'; exists = exists';
    q = q(exists); p = p(exists); v = v(exists);
    fresh = locNB(q+1) == -1;
    [newPixels, newDist, newParents] = firstOffers (q(fresh), v(fresh), p(fresh));
    locNB(newPixels+1) = numel (indices) + (0:numel (newPixels) - 1);
    indices = [indices; newPixels];
    dist = [dist; newDist];
    parents = [parents; newParents];
    headLocs(end+1) = numel (indices);
  end

  band = indices + 1;
  Psi(band) = dist .* (2 * (values(band) >= 0) - 1);
  s = struct ('bw', bw, 'alpha', alpha, 'dt', dt, 'headLocs', int32 (headLocs), ...
              'indices', int32 (indices), 'velExtInd', int32 (parents), 'pertExt', [], ...
              'changedInd', zeros (0, 0, 'int32'), 'curvePts', reshape (curvePts, [], 2), ...
              'Psi', Psi, 'locNB', locNB);
end

function [pixels, values, from] = firstOffers (offered, value, source)
  % Pixels in the order of their first offer; each takes its smallest offered value and
  % the source of the first offer that gave it.
  [~, first] = unique (offered, 'first');
  pixels = offered(sort (first));
  seq = (1:numel (offered))';
  ranked = sortrows ([offered, value, seq]);
  [~, best] = unique (ranked(:, 1), 'first');
  [~, where] = ismember (pixels, ranked(best, 1));
  values = ranked(best(where), 2);
  from = source(ranked(best(where), 3));
  from = from(:);
  values = values(:);
end
