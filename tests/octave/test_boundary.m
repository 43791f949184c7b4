function test_boundary ()
  % lsgravBoundary's polygons enclose the covered area to within the coverage ramp, a
  % ring with its hole, a body cut by the section's edge; their gravity by the polygon
  % (Talwani) line integral written here matches sectionGravity of the same Psi within
  % 1%; lsgravWriteBoundary writes them as CSV and GeoJSON that read back; bad
  % arguments are refused.
  h = 10;
  section = lsgravSection ((5:h:395)', 5:h:1195);
  [X, Z] = meshgrid (5:h:1195, (5:h:395)');
  ring = max (hypot (X - 300, Z - 150) - 90, 40 - hypot (X - 300, Z - 150));   % a hole of 40 m
  lens = (hypot ((X - 800) / 150, (Z - 120) / 50) - 1) * 50;
  edge = 1160 - X;                                 % a slab cut by the right-hand edge
  edge = max (edge, max (Z - 330, 260 - Z));
  Psi = min (min (ring, lens), edge) / h;
  contrast = 300;
  pieces = lsgravBoundary (Psi, section, 'contrast', contrast);

  assert (numel (pieces) == 3, '%d pieces', numel (pieces));
  assert (isequal (cellfun (@numel, {pieces.holes}), [1 0 0]), 'the ring and only the ring has a hole');
  covered = sum (min (1, max (0, 0.5 - Psi(:)))) * h^2;
  areas = [pieces.area];
  perimeter = sum (arrayfun (@(p) ringLength (p.outline) + sum (cellfun (@ringLength, p.holes)), pieces));
  assert (abs (sum (areas) - covered) < 0.05 * h * perimeter, 'area %g against covered %g', ...
          sum (areas), covered);
  assert (abs (areas(1) - pi * (90^2 - 40^2)) < 0.02 * areas(1));
  assert ([pieces.mass], contrast * areas, -1e-12);
  slab = pieces(arrayfun (@(p) max (p.outline(:, 1)) > 1190, pieces));
  assert (numel (slab) == 1 && max (slab.outline(:, 1)) == 1200, 'the slab does not run along the edge');
  for p = pieces
    assert (p.outline(1, :), p.outline(end, :));
    assert (polygonArea (p.outline) > 0, 'an outline runs clockwise');
  end

  stations = [(-100:50:1300)', -20 * ones(29, 1)];
  expected = sectionGravity (Psi, section, stations, contrast, 'coverage', 'fractional');
  talwani = zeros (rows (stations), 1);
  for p = pieces
    talwani += polygonGz (p.outline, stations, contrast);
    for k = 1:numel (p.holes)
      talwani += polygonGz (p.holes{k}, stations, contrast);   % clockwise: subtracts
    end
  end
  misfit = max (abs (talwani - expected(:, 1))) / max (abs (expected(:, 1)));
  assert (misfit < 0.01, 'polygon gravity differs from sectionGravity by %.3g of its peak', misfit);

  work = tempname ();
  mkdir (work);
  cleanup = onCleanup (@() removeFolder (work));
  csv = fullfile (work, 'body.csv');
  lsgravWriteBoundary (csv, pieces);
  table = dlmread (csv, ',', 'emptyvalue', NaN)(end - countCorners (pieces) + 1:end, :);
  for k = 1:numel (pieces)
    rings = [{pieces(k).outline}, pieces(k).holes];
    for r = 1:numel (rings)
      assert (table(table(:, 1) == k & table(:, 4) == r - 1, 2:3), rings{r}, -1e-10);
    end
  end
  geojson = fullfile (work, 'body.geojson');
  lsgravWriteBoundary (geojson, pieces);
  collection = jsondecode (fileread (geojson));
  assert (strcmp (collection.type, 'FeatureCollection') && numel (collection.features) == 3);
  first = collection.features(1);
  assert (first.properties.contrast, contrast);
  assert (first.properties.mass, pieces(1).mass, -1e-10);
  assert (strcmp (first.geometry.type, 'Polygon') && numel (first.geometry.coordinates) == 2);
  assert (first.geometry.coordinates{2}, pieces(1).holes{1}, -1e-10);
  unknown = lsgravBoundary (Psi, section);             % no contrast: null in GeoJSON
  lsgravWriteBoundary (geojson, unknown);
  assert (isempty (jsondecode (fileread (geojson)).features(1).properties.mass));

  result = struct ('Psi', Psi, 'contrast', -contrast);  % a result carries its contrast
  assert ([lsgravBoundary(result, section).mass], -[pieces.mass]);

  bad = {
    @() lsgravBoundary (Psi(1:end - 1, :), section),            'lsgrav:lsgravBoundary:sizesDisagree'
    @() lsgravBoundary (Psi, struct ('rows', 3)),                'lsgrav:lsgravBoundary:badSection'
    @() lsgravBoundary (Psi + 1i, section),                      'lsgrav:lsgravBoundary:badPsi'
    @() lsgravBoundary (struct ('x', 1), section),               'lsgrav:lsgravBoundary:badResult'
    @() lsgravWriteBoundary (fullfile (work, 'b.kml'), pieces),  'lsgrav:lsgravWriteBoundary:badFile'
    @() lsgravWriteBoundary (csv, struct ('x', 1)),              'lsgrav:lsgravWriteBoundary:badPieces'
    @() lsgravWriteBoundary (fullfile (work, 'no', 'b.csv'), pieces), 'lsgrav:lsgravWriteBoundary:cannotWrite'
  };
  for k = 1:rows (bad)
    try
      bad{k, 1} ();
      error ('accepted: %s', func2str (bad{k, 1}));
    catch err
      assert (strcmp (err.identifier, bad{k, 2}), '%s: %s', func2str (bad{k, 1}), err.message);
    end
  end
end

function gz = polygonGz (corners, stations, contrast)
  % gz (mGal) of a 2-D polygon body, z positive down: by Green's theorem the area
  % integral 2 G rho ∬ z / (x^2 + z^2) dx dz is -2 G rho ∮ theta dz, theta = atan2 (z, x)
  % from the station, counter-clockwise in (x, z); each edge by 8-point Gauss-Legendre.
  G = 6.6743e-11;
  nodes = [-0.9602898565 -0.7966664774 -0.5255324099 -0.1834346425 ...
           0.1834346425 0.5255324099 0.7966664774 0.9602898565];
  weights = [0.1012285363 0.2223810345 0.3137066459 0.3626837834 ...
             0.3626837834 0.3137066459 0.2223810345 0.1012285363];
  gz = zeros (rows (stations), 1);
  for i = 1:rows (corners) - 1
    a = corners(i, :);
    b = corners(i + 1, :);
    t = (nodes + 1) / 2;
    x = a(1) + t * (b(1) - a(1)) - stations(:, 1);
    z = a(2) + t * (b(2) - a(2)) - stations(:, 2);
    gz -= (atan2 (z, x) * weights') * (b(2) - a(2)) / 2;
  end
  gz *= 2 * G * contrast * 1e5;
end

function a = polygonArea (c)
  a = sum (c(1:end - 1, 1) .* c(2:end, 2) - c(2:end, 1) .* c(1:end - 1, 2)) / 2;
end

function L = ringLength (c)
  L = sum (hypot (diff (c(:, 1)), diff (c(:, 2))));
end

function n = countCorners (pieces)
  n = sum (arrayfun (@(p) rows (p.outline) + sum (cellfun (@rows, p.holes)), pieces));
end

function removeFolder (folder)
  confirm_recursive_rmdir (false, 'local');
  rmdir (folder, 's');
end
