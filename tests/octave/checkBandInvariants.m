function checkBandInvariants (s)
  % checkBandInvariants (s): raises an error naming the first invariant of a built band
  % that the band structure s breaks: layer starts, the band map against the band,
  % band values per layer and their signs, parent links to 4-neighbours of the layer
  % before, and layer-0 pixels at a sign change.
  [M, N] = size (s.Psi);
  bw = s.bw;
  h = double (s.headLocs(:));
  indices = double (s.indices(:));
  parents = double (s.velExtInd(:));
  nB = numel (indices);
  need (isa (s.headLocs, 'int32') && isa (s.indices, 'int32') && isa (s.velExtInd, 'int32') ...
        && isa (s.locNB, 'int32') && isa (s.Psi, 'double'), 'classes of the band fields');
  need (numel (h) == bw + 2 && h(1) == 0 && all (diff (h) >= 0) && h(end) == nB, 'headLocs');
  need (numel (parents) == nB && isequal (size (s.locNB), [M N]), 'list and grid sizes');
  need (all (indices >= 0 & indices < M*N) && numel (unique (indices)) == nB, 'indices are distinct pixels');
  expected = -ones (M, N);
  expected(indices+1) = 0:nB-1;
  need (isequal (double (s.locNB), expected), 'locNB holds band positions and -1 elsewhere');
  need (all (isfinite (s.Psi(:))), 'Psi is finite');

  value = abs (s.Psi(indices+1));
  value = value(:);
  for layer = 0:bw
    p = (h(layer+1):h(layer+2)-1)';
    v = value(p+1);
    need (all (v >= layer - 1e-12 & v <= layer + 1 + 1e-12), sprintf ('band values of layer %d', layer));
    if (layer > 0)
      parent = parents(p+1);
      need (all (parent >= h(layer) & parent < h(layer+1)), sprintf ('parents of layer %d', layer));
      child = indices(p+1);
      up = indices(parent+1);
      step = abs (child - up);
      adjacent = step == M | (step == 1 & floor (child / M) == floor (up / M));
      need (all (adjacent), sprintf ('parents of layer %d are 4-neighbours', layer));
      need (all (abs (v - value(parent+1) - 1) < 1e-9), sprintf ('layer %d values are parent + 1', layer));
    end
  end

  % Every layer-0 pixel has a 4-neighbour of the other sign class.
  p0 = indices(h(1)+1:h(2));
  r = mod (p0, M);
  c = floor (p0 / M);
  negative = s.Psi(p0+1) < 0;
  atChange = false (size (p0));
  for offset = [M, -M, -1, 1]
    q = p0 + offset;
    inside = (offset == M & c < N-1) | (offset == -M & c > 0) | ...
             (offset == -1 & r > 0) | (offset == 1 & r < M-1);
    q(~inside) = p0(~inside);
    atChange = atChange | (inside & (s.Psi(q+1) < 0) ~= negative);
  end
  need (all (atChange), 'layer-0 pixels sit at a sign change');
end

function need (condition, what)
  if (~condition)
    error ('lsgrav:test:bandInvariant', 'band invariant broken: %s', what);
  end
end
