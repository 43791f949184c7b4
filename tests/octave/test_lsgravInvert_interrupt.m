function test_lsgravInvert_interrupt ()
  % SIGINT (Ctrl-C) during a long inversion (small steps over a large section), in an interactive child octave-cli: control
  % returns to the prompt within about a second, the state reached is kept with the stop
  % reason 'interrupted', and the session goes on working.
  dir = tempname ();
  mkdir (dir);
  cleanup = onCleanup (@() confirm_recursive_rmdir (false) || rmdir (dir, 's'));
  commands = fullfile (dir, 'commands.m');
  output = fullfile (dir, 'output.txt');
  fid = fopen (commands, 'w');
  fprintf (fid, 'addpath (''%s'');\n', strrep (path (), '''', ''''''));
  fprintf (fid, '%s\n', ...
    'M = 1000; N = 2000; z = ((0:M-1)'' + 0.5); x = ((0:N-1) + 0.5); [X, Z] = meshgrid (x, z);', ...
    'gi = [z(1) z(end) x(1) x(end) 0 0 x(1) x(end)]; truth = hypot (X - 1000, Z - 300) - 120;', ...
    'g = fieldFromLevel (truth, [0 400], gi); start = max (abs (Z - 250) - 200, abs (X - 1000) - 800);', ...
    'printf (''started\n''); fflush (stdout); r = lsgravInvert (g, [], gi, 400, start, ''sigma'', 1e-7 * max (abs (g(:))), ''model'', ''seed'', ''dt'', 0.1);', ...
    'printf (''back %.6f\n'', time ()); fflush (stdout);', ...
    'r = lsgravInvert (''last''); printf (''reason %s %d\n'', r.stopReason, r.iterations);', ...
    'x = 2 * ones (3); printf (''usable %d\n'', sum (x(:))); exit (0);');
  fclose (fid);
  octave = fullfile (OCTAVE_HOME (), 'bin', 'octave-cli');
  script = sprintf (['"%s" --norc --quiet --no-history --interactive < "%s" > "%s" 2>&1 & child=$!; ' ...
                     'for i in $(seq 300); do grep -q started "%s" && break; sleep 0.1; done; sleep 1.5; ' ...
                     'date +%%s.%%N; kill -INT $child; wait $child'], octave, commands, output, output);
  [status, killed] = system (['bash -c ''' strrep(script, '''', '''\''''') '''']);
  text = fileread (output);
  assert (status == 0, 'child exit %d: %s', status, text);
  back = regexp (text, 'back ([0-9.]+)', 'tokens', 'once');
  assert (! isempty (back), 'the child did not return to the prompt: %s', text);
  delay = str2double (back{1}) - str2double (strtrim (killed));
  assert (delay >= 0 && delay < 1.5, 'control came back %.2f s after SIGINT', delay);
  assert (! isempty (regexp (text, 'reason interrupted [1-9]', 'once')), 'no interrupted state: %s', text);
  assert (! isempty (strfind (text, 'usable 18')), 'the session did not go on: %s', text);
end
