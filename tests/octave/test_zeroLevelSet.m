function test_zeroLevelSet ()
  % zeroLevelSet: 0-based [row col] points, exact at edge crossings, empty without a front.

  % A front straight down the grid at column 3.25 (not square, so a swap of row and
  % column shows): every point sits at column 3.25, and every row is crossed.
  [c, r] = meshgrid (0:6, 0:4);
  pts = zeroLevelSet (c - 3.25);
  assert (size (pts, 2), 2);
  assert (pts(:, 2), repmat (3.25, rows (pts), 1), 1e-12);
  assert (unique (pts(:, 1))', 0:4);

  % A horizontal front: the row coordinate carries the crossing.
  pts = zeroLevelSet (r - 1.5);
  assert (pts(:, 1), repmat (1.5, rows (pts), 1), 1e-12);
  assert (unique (pts(:, 2))', 0:6);

  % Linear interpolation on the edge: between -1 and 3 the zero lies 1/4 of the way.
  % Lines of one row or one column: crossings along the line only.
  cases = {
    % Psi                       expected [row col]         why
    [-1 3; -1 3],               [0 0.25; 1 0.25],          'interpolated crossing'
    [-1 1 -3],                  [0 0.5; 0 1.25],           'one row'
    [-1; 1; -3],                [0.5 0; 1.25 0],           'one column'
    [1 -1 1; 1 -1 1; 1 -1 1],   [],                        'two parallel fronts'
  };
  for k = 1:rows (cases)
    [Psi, expected, why] = cases{k, :};
    pts = sortrows (zeroLevelSet (Psi));
    if (isempty (expected))
      % Each front is at column 0.5 or 1.5 in every row.
      expected = sortrows ([kron((0:2)', [1; 1]), repmat([0.5; 1.5], 3, 1)]);
    end
    assert (isequal (size (pts), size (expected)) && all (abs (pts(:) - expected(:)) < 1e-12), ...
            'zeroLevelSet: wrong points for %s', why);
  end

  % A disk: the points lie on the circle up to the interpolation error of a chord.
  [c, r] = meshgrid (0:59, 0:39);
  pts = zeroLevelSet (hypot (r - 20, c - 30) - 12);
  assert (max (abs (hypot (pts(:, 1) - 20, pts(:, 2) - 30) - 12)) < 0.05);
  assert (min (pts(:)) >= 0);

  % No front at all, whatever the sign (0 x 2, so it can be stored as curvePts).
  for Psi = {ones(4, 5), -ones(4, 5), 7, -7}
    assert (size (zeroLevelSet (Psi{1})), [0 2]);
  end

  % Bad input names the argument.
  for bad = {'abc', [], complex([1 -1], 1), ones(2, 2, 2)}
    try
      zeroLevelSet (bad{1});
      error ('zeroLevelSet accepted a bad Psi');
    catch err
      assert (err.identifier, 'lsgrav:zeroLevelSet:badPsi');
    end
  end
end
