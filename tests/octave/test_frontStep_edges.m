function test_frontStep_edges ()
  % frontStep and bandRefresh on the edges of the band structure: field order, bw
  % rounding, row or column vectors, empty lists, 2-row curvePts, write-then-read.
  full = {'bw'; 'alpha'; 'dt'; 'headLocs'; 'indices'; 'velExtInd'; 'pertExt'; 'changedInd'; ...
          'curvePts'; 'Psi'; 'locNB'};
  s = makeDiskBand (20, 18, 5, 3, 0.1, 0.5);
  p = ones (rows (s.curvePts), 1);
  stepped = frontStep (s, p);
  assert (fieldnames (stepped), full);
  assert (fieldnames (bandRefresh (s)), full([1:2, 4:end]));
  assert (class (stepped.changedInd), 'int32');
  checkBandInvariants (stepped);

  % bw = x + 0.5 truncated toward zero; a band without any sign change has every layer
  % empty, so each rounded width is valid with enough layer starts.
  empty = makeBand (ones (5, 6), 4, 0, 0.5);
  for c = {2.5, 3; 2.49, 2; 3, 3; -0.7, 0}'
    [given, read] = c{:};
    empty.bw = given;
    r = frontStep (empty, []);
    assert (r.bw, read);
    assert (r.headLocs, zeros (read + 2, 1, 'int32'));
    assert (size (r.curvePts), [0 2]);
    assert (class (r.pertExt), 'double');
    assert (size (r.pertExt), [0 0]);
  end

  % Row vectors, a row perturbation and empty lists of other shapes read the same as
  % the usual columns; a 2 x K curvePts is read by storage: K rows, then K columns.
  rowForm = s;
  rowForm.headLocs = s.headLocs';
  rowForm.indices = s.indices';
  rowForm.velExtInd = s.velExtInd';
  rowForm.curvePts = reshape (s.curvePts, 2, []);
  rowForm.pertExt = zeros (1, 0);
  rowForm.changedInd = 'contents never read';
  assert (frontStep (rowForm, p'), stepped);
  s.pertExt = 5 * ones (1, 7);
  assert (bandRefresh (s).pertExt, 5 * ones (7, 1));  % bandRefresh keeps pertExt

  % changedInd lists exactly the pixels whose inside/outside state changed.
  changed = false (size (s.Psi));
  changed(stepped.changedInd + 1) = true;
  assert (changed, (s.Psi > 0) ~= (stepped.Psi > 0));
  assert (numel (unique (stepped.changedInd)), numel (stepped.changedInd));

  % Write then read: a straight front whose band values are exact comes back from
  % bandRefresh unchanged; frontStep with dt 0 changes nothing but pertExt.
  [c, ~] = meshgrid (0:11, 0:6);
  slab = makeBand (c - 5.5, 2, 0.25, 0);
  assert (bandRefresh (slab), rmfield (slab, 'dt'));
  still = frontStep (slab, ones (rows (slab.curvePts), 1));
  assert (rmfield (still, 'pertExt'), rmfield (slab, 'pertExt'));
  assert (still.pertExt, zeros (numel (slab.indices), 1));
  refused = frontStep (bandRefresh (still), []);  % "dt does not exist" on standard output
  assert (isa (refused, 'double') && isequal (size (refused), [0 0]));

  % bandRefresh reads neither form's dt; its result has none, and an empty changedInd.
  slab.dt = 'not read';
  refreshed = bandRefresh (slab);
  assert (isfield (refreshed, 'dt'), false);
  assert (refreshed.changedInd, zeros (0, 0, 'int32'));
  assert (refreshed.curvePts, slab.curvePts);

  % Too few inputs: the syntax line on the console, nothing assigned.
  assert (strtrim (evalc ('frontStep (s)')), 'Syntax: NBstruct = frontStep(prevNBstruct,perturbation);');
  assert (strtrim (evalc ('bandRefresh ()')), 'Syntax: NBstruct = bandRefresh(prevNBstruct);');
  % A third input to frontStep, a second to bandRefresh, are ignored.
  assert (frontStep (rowForm, p', 'ignored'), stepped);
  assert (bandRefresh (refreshed, 'ignored'), refreshed);
end
