function test_package ()
  % The Octave package installs, loads and runs: make-package.sh builds the archive
  % (or LSGRAV_PACKAGE names one), a clean child Octave installs it under a temporary
  % prefix with temporary package lists, calls every module and uninstalls it. The
  % user's own package lists are never touched.
  root = fullfile (fileparts (mfilename ('fullpath')), '..', '..');
  work = tempname ();
  mkdir (work);
  cleanup = onCleanup (@() remove_folder (work));

  archive = getenv ('LSGRAV_PACKAGE');
  if (isempty (archive))
    [status, output] = system (sprintf ('"%s" "%s" 2>&1', ...
                                        fullfile (root, 'scripts', 'make-package.sh'), work));
    assert (status == 0, 'make-package.sh failed:\n%s', output);
    archive = strtrim (output);
  end

  script = fullfile (work, 'installAndRun.m');
  fid = fopen (script, 'w');
  fprintf (fid, '%s\n', child_code (work, archive));
  fclose (fid);
  octave = fullfile (OCTAVE_HOME (), 'bin', 'octave-cli');
  [status, output] = system (sprintf ('"%s" --norc --quiet --no-history "%s" </dev/null 2>&1', ...
                                      octave, script));
  assert (status == 0 && ! isempty (strfind (output, 'lsgrav package: ok')), ...
          'the package did not install and run:\n%s', output);
end

function code = child_code (work, archive)
  code = strjoin ({
    sprintf('work = ''%s'';', work)
    'pkg (''local_list'', fullfile (work, ''local_list''));'
    'pkg (''global_list'', fullfile (work, ''global_list''));'
    'pkg (''prefix'', fullfile (work, ''share''), fullfile (work, ''lib''));'
    sprintf('pkg (''install'', ''-local'', ''%s'');', archive)
    'pkg (''load'', ''lsgrav'');'
    'for name = {''bandInit'', ''frontStep'', ''bandRefresh'', ''fieldFromLevel'', ''fieldDeltaBand'', ...'
    '            ''zeroLevelSet''}'
    '  assert (strncmp (which (name{1}), work, numel (work)), ...'
    '          ''%s comes from %s'', name{1}, which (name{1}));'
    'end'
    'assert (! isempty (strfind (evalc (''help frontStep''), ''perturbation'')));'
    'assert (! isempty (strfind (evalc (''help lsgrav''), ''fieldDeltaBand'')));'
    'for name = {''misfitSpeed'', ''demoModel''}'
    '  assert (! exist (name{1}), ''the package puts %s on the path'', name{1});'
    'end'
    'r = lsgravDemo (''rows'', 20, ''columns'', 40, ''iterations'', 3, ''draw'', false, ''quiet'', true);'
    'assert (r.misfitReduction > 1 && isempty (strfind (evalc (''r''), ''Psi'')));'
    '[c, r] = meshgrid (0:39, 0:19);'
    'Psi = hypot (r - 10, c - 20) - 6;'
    's = bandInit (Psi, 3, 0.1, 0.5, zeroLevelSet (Psi));'
    'grown = frontStep (s, ones (size (s.curvePts, 1), 1));'
    'assert (isstruct (grown) && ! isempty (grown.changedInd));'
    'assert (! isfield (bandRefresh (grown), ''dt''));'
    'gridinfo = [0.5 19.5 0.5 39.5 0 0 0.5 39.5];'
    'g = fieldFromLevel (Psi, [0 1], gridinfo);'
    'g = fieldDeltaBand (g, grown.changedInd, grown.Psi, [0 1], gridinfo);'
    'full = fieldFromLevel (grown.Psi, [0 1], gridinfo);'
    'assert (max (abs (g(:) - full(:))) <= 1e-9 * max (abs (full(:))));'
    'pkg (''unload'', ''lsgrav'');'
    'pkg (''uninstall'', ''-local'', ''lsgrav'');'
    'assert (isempty (pkg (''list'')) && isempty (glob (fullfile (work, ''share'', ''lsgrav-*''))));'
    'disp (''lsgrav package: ok'');'
  }, "\n");
end

function remove_folder (folder)
  confirm_recursive_rmdir (false, 'local');
  if (exist (folder, 'dir'))
    rmdir (folder, 's');
  end
end
