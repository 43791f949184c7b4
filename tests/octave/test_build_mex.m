function test_build_mex ()
  % build_mex.m builds all five modules into a folder of our choice, without CMake;
  % each built module answers a call.
  outdir = tempname ();
  confirm_recursive_rmdir (false);
  cleanup = onCleanup (@() rmdir (outdir, 's'));
  addpath (fileparts (fileparts (fileparts (mfilename ('fullpath')))));  % the repository root
  build_mex (outdir);
  names = {'frontStep', 'bandRefresh', 'bandInit', 'fieldFromLevel', 'fieldDeltaBand'};
  for i = 1:numel (names)
    assert (exist (fullfile (outdir, [names{i} '.mex']), 'file') > 0, [names{i} ' was not built']);
  end

  % Call the built modules, not those of the build tree.
  here = pwd ();
  restore = onCleanup (@() cd (here));
  cd (outdir);
  s = makeDiskBand (20, 20, 5, 2);
  next = frontStep (s, ones (rows (s.curvePts), 1));
  checkBandInvariants (next);
  assert (numel (fieldnames (bandRefresh (next))), 10);
  assert (isstruct (bandInit (s.Psi, 2, 0, 0.5)));
  gridinfo = [0.5 19.5 0.5 19.5 0 0 0.5 19.5];  % unit cells, stations above columns
  g = fieldFromLevel (s.Psi, [0 1], gridinfo);
  assert (size (g), [20 2]);
  assert (size (fieldDeltaBand (g, next.changedInd, next.Psi, [0 1], gridinfo)), [20 2]);
  assert (strcmp (which ('frontStep'), fullfile (outdir, 'frontStep.mex')));
end
