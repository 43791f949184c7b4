function test_lsgravInvert_interrupt ()
  % SIGINT (Ctrl-C) in an interactive child octave-cli, during a long inversion (small steps
  % over a large section) and as it starts: control returns to the prompt, no session is
  % left open (the module would stay locked), and the child goes on working. In the loop,
  % control comes back within a few seconds even on a loaded machine, and the state reached
  % is kept with the stop reason 'interrupted'.
  % The waits are generous and keyed to what the child prints, never to fixed sleeps alone:
  % the signal is sent once the loop runs (its first progress line), and sent again while
  % the loop still runs without having taken it.
  text = interruptChild ('iter     1', 0.5);
  back = regexp (text.output, 'back ([0-9.]+)', 'tokens', 'once');
  assert (! isempty (back), 'the child did not return to the prompt: %s', text.output);
  delay = str2double (back{1}) - text.signalled;
  assert (delay >= 0 && delay < 3, 'control came back %.2f s after SIGINT (%d signals)', delay, ...
          text.signals);
  assert (! isempty (regexp (text.output, 'reason interrupted [1-9]', 'once')), ...
          'no interrupted state: %s', text.output);
  assert (! isempty (strfind (text.output, 'open 0')), 'a session was left open: %s', text.output);
  assert (! isempty (strfind (text.output, 'usable 18')), 'the session did not go on: %s', ...
          text.output);

  % At the start: the signal lands while the call reads its options or opens the session.
  text = interruptChild ('started', 0);
  assert (! isempty (strfind (text.output, 'back')), 'the child did not return: %s', text.output);
  assert (! isempty (strfind (text.output, 'open 0')), 'a session was left open: %s', text.output);
  assert (! isempty (strfind (text.output, 'usable 18')), 'the session did not go on: %s', ...
          text.output);
end

function text = interruptChild (mark, pause)
  % Runs the child, sends SIGINT `pause` seconds after `mark` appears in its output, and
  % returns its output, the time of the first signal and the number of signals sent.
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
    ['printf (''started\n''); fflush (stdout); r = lsgravInvert (g, [], gi, 400, start, ''sigma'', ' ...
     '1e-7 * max (abs (g(:))), ''model'', ''seed'', ''dt'', 0.1, ''verbose'', true);'], ...
    'printf (''back %.6f\n'', time ()); fflush (stdout);', ...
    'r = lsgravInvert (''last''); printf (''reason %s %d\n'', r.stopReason, r.iterations);', ...
    'printf (''open %d\n'', mislocked (''lsgravInvertSession''));', ...
    'x = 2 * ones (3); printf (''usable %d\n'', sum (x(:))); exit (0);');
  fclose (fid);
  octave = fullfile (OCTAVE_HOME (), 'bin', 'octave-cli');
  % Up to 5 minutes for the child to reach the mark. After a signal the child has 3 s to
  % leave the loop; while its progress lines still grow the signal is sent again (at most
  % 5 times), and it has up to a minute to print the rest.
  script = sprintf (['"%s" --norc --quiet --no-history --interactive < "%s" > "%s" 2>&1 & child=$!; ' ...
                     'for i in $(seq 3000); do grep -q "%s" "%s" && break; sleep 0.1; done; sleep %g; ' ...
                     'date +%%s.%%N; signals=0; ' ...
                     'while [ $signals -lt 5 ]; do kill -INT $child; signals=$((signals + 1)); ' ...
                     '  lines=$(grep -c "^iter" "%s"); sleep 3; ' ...
                     '  grep -q "back [0-9]" "%s" && break; [ $(grep -c "^iter" "%s") -gt $lines ] || break; ' ...
                     'done; echo $signals; ' ...
                     'for i in $(seq 600); do grep -q usable "%s" && break; sleep 0.1; done; wait $child'], ...
                    octave, commands, output, mark, output, pause, output, output, output, output);
  [status, printed] = system (['bash -c ''' strrep(script, '''', '''\''''') '''']);
  text.output = fileread (output);
  assert (status == 0, 'child exit %d: %s', status, text.output);
  values = str2double (strsplit (strtrim (printed)));
  text.signalled = values(1);
  text.signals = values(2);
end
