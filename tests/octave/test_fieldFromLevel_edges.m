function test_fieldFromLevel_edges ()
  % fieldFromLevel: the syntax lines, an empty body, and the output shape.
  gridinfo = [0 40 -100 100 5 0 -100 100];

  % Fewer than 3 arguments: exactly the two syntax lines, no output and no error.
  syntax = sprintf (['Syntax: [gcalc] = fieldFromLevel(Psi,rhos,gridinfo);\n' ...
                     'or: [gcalc] = fieldFromLevel(Psi,rhos,gridinfo,cacheRinv3);\n']);
  for nargs = 0:2
    args = {ones(3, 4), [0 1]}(1:nargs);
    printed = evalc ('fieldFromLevel (args{:})');
    assert (strcmp (printed, syntax), sprintf ('%d arguments', nargs));
  end
  assigned = true;
  try
    evalc ('gcalc = fieldFromLevel (ones (3, 4), [0 1]);');
  catch err
    assigned = false;
    assert (err.message, 'value on right hand side of assignment is undefined');
  end
  assert (! assigned, 'no output may be assigned with 2 arguments');

  % A body with no inside pixel attracts nothing, in both forms.
  M = 5; N = 6;
  Psi = 0.5 + rand (M, N);
  cache = ones (M, N);
  assert (fieldFromLevel (Psi, [1e4 3], gridinfo), zeros (N, 2));
  assert (fieldFromLevel (Psi, [1e4 3], gridinfo, cache), zeros (N, 2));

  % One station per column of Psi, whatever the shapes of the other arguments.
  Psi = -ones (3, 7);
  shapes = {{[0 1], gridinfo}, {[0; 1; 99], gridinfo'}, {[0 1 2 3], [gridinfo 1 2 3]}, ...
            {[0 1], reshape([gridinfo 0 0], 2, 5)}};
  for i = 1:numel (shapes)
    gcalc = fieldFromLevel (Psi, shapes{i}{:});
    assert (isequal (size (gcalc), [7 2]), sprintf ('argument shapes %d', i));
    assert (all (isfinite (gcalc(:))) && any (gcalc(:) != 0));
    assert (gcalc, fieldFromLevel (Psi, [0 1], gridinfo));
  end
  % A wide cache (more columns than read) and a tall station line are fine too.
  assert (size (fieldFromLevel (Psi, [0 1], gridinfo, ones (3, 40))), [7 2]);
  % Arguments after the fourth are ignored.
  assert (fieldFromLevel (Psi, [0 1], gridinfo, ones (3, 7), 'extra', {}), ...
          fieldFromLevel (Psi, [0 1], gridinfo, ones (3, 7)));
end
