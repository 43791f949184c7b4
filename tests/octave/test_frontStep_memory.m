function test_frontStep_memory ()
  % 10,000 frontStep calls, each result fed to the next, on a small grid: the resident
  % memory of this Octave process stays flat (the module keeps and leaks nothing).
  s = makeDiskBand (24, 24, 6, 2, 0.05, 0.1);
  speed = [ones(rows (s.curvePts), 1); -ones(rows (s.curvePts), 1)];
  speed = speed(randperm (numel (speed), rows (s.curvePts)));  % a front that wobbles
  for i = 1:500  % warm-up: let the allocator reach its working size
    s = frontStep (s, speed);
  end
  before = residentKiB ();
  for i = 1:10000
    s = frontStep (s, speed);
  end
  after = residentKiB ();
  assert (isstruct (s));
  checkBandInvariants (s);
  assert (after - before < 4096, ...
          sprintf ('resident memory grew by %d KiB over 10,000 calls', after - before));
end

function kib = residentKiB ()
  status = fileread ('/proc/self/status');
  kib = str2double (regexp (status, 'VmRSS:\s*(\d+)', 'tokens', 'once'){1});
end
