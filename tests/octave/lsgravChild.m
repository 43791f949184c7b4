function [status, output] = lsgravChild (code)
  % [status, output] = lsgravChild (code): runs the Octave code in a child
  % octave-cli with this process's load path, standard input closed, and returns
  % its exit status and everything it printed. A crash of the child is a non-zero
  % status here instead of the death of the test runner.
  script = [tempname() '.m'];
  fid = fopen (script, 'w');
  fprintf (fid, 'addpath (''%s'');\n', strrep (path (), '''', ''''''));
  fprintf (fid, '%s\n', code);
  fclose (fid);
  cleanup = onCleanup (@() delete (script));
  octave = fullfile (OCTAVE_HOME (), 'bin', 'octave-cli');
  [status, output] = system (sprintf ('"%s" --norc --quiet --no-history "%s" </dev/null 2>&1', ...
                                      octave, script));
end
