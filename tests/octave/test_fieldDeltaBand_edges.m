function test_fieldDeltaBand_edges ()
  % fieldDeltaBand: the syntax lines, empty and shaped lists, the ignored sixth
  % argument and the output shape.
  M = 5; N = 6;
  gridinfo = [0 40 -100 100 5 0 -100 100];
  rhos = [0 -300];
  rand ('seed', 3);
  Psi = rand (M, N) - 0.5;
  prev = fieldFromLevel (Psi, rhos, gridinfo);

  syntax = sprintf (['Syntax: [gcalc] = fieldDeltaBand(prevValues,changedList,Psi,rhos,gridinfo);\n' ...
                     'or: [gcalc] = fieldDeltaBand(prevValues,changedList,Psi,rhos,gridinfo,cacheRinv3);\n']);
  args = {prev, int32([]), Psi, rhos};
  for nargs = 0:4
    printed = evalc ('fieldDeltaBand (args{1:nargs})');
    assert (strcmp (printed, syntax), sprintf ('%d arguments', nargs));
  end

  % An empty list, of any empty shape, returns prevValues.
  for empty = {int32([]), zeros(1, 0, 'int32'), zeros(0, 1, 'int32'), zeros(0, 3, 'int32')}
    assert (fieldDeltaBand (prev, empty{1}, Psi, rhos, gridinfo), prev);
  end

  % A row, a column and a 1 x 1 list: the same pixels, the same result.
  pixels = int32([3 17 29]);
  asRow = fieldDeltaBand (prev, pixels, Psi, rhos, gridinfo);
  assert (fieldDeltaBand (prev, pixels', Psi, rhos, gridinfo), asRow);
  assert (any (asRow(:) != prev(:)));
  one = fieldDeltaBand (prev, int32(17), Psi, rhos, gridinfo);
  assert (any (one(:) != prev(:)), 'a 1 x 1 list is one entry');
  stepwise = fieldDeltaBand (fieldDeltaBand (fieldDeltaBand (prev, int32(3), Psi, rhos, gridinfo), ...
                                             int32(17), Psi, rhos, gridinfo), ...
                             int32(29), Psi, rhos, gridinfo);
  assert (max (abs (stepwise(:) - asRow(:))) <= 1e-12 * max (abs (asRow(:))));

  % The sixth argument is never read, whatever it is.
  sixths = {[], ones(M, N), 'cache', {1, 2}, struct('a', 1), int8([1 2]), sparse(eye (3)), ...
            true, single(1), @sin, 1 + 2i};
  for i = 1:numel (sixths)
    assert (isequal (fieldDeltaBand (prev, pixels, Psi, rhos, gridinfo, sixths{i}), asRow), ...
            sprintf ('sixth argument of class %s', class (sixths{i})));
  end
  % Arguments after the sixth are ignored.
  assert (fieldDeltaBand (prev, pixels, Psi, rhos, gridinfo, [], 'extra'), asRow);

  % One station per column of Psi, whatever the shapes of the other arguments.
  Psi = -ones (2, 9);
  prev = zeros (9, 2);
  for shape = {{[0 1], gridinfo}, {[0; 1; 7], [gridinfo'; 0]}, {[0 1], reshape([gridinfo 1 2 3 4], 3, 4)}}
    gcalc = fieldDeltaBand (prev, int32([0 5]), Psi, shape{1}{:});
    assert (isequal (size (gcalc), [9 2]));
  end
  assert (isequal (size (fieldDeltaBand (reshape (prev, 1, 18), int32(1), Psi, [0 1], gridinfo)), [9 2]));
end
