function test_gravity_memory ()
  % 10,000 calls of each module form, and of refused calls, leave the resident memory of
  % the process flat: nothing a call makes outlives it.
  M = 20; N = 50;                         % big enough that a leak of any one array shows
  gridinfo = [0 70 0 90 5 0 0 90];
  rhos = [0 -300];
  Psi = rand (M, N) - 0.5;
  cache = ones (M, N);
  prev = fieldFromLevel (Psi, rhos, gridinfo);
  changed = int32(0:2:M*N-1);
  calls = {
    'fieldFromLevel direct',   @() fieldFromLevel (Psi, rhos, gridinfo)
    'fieldFromLevel cached',   @() fieldFromLevel (Psi, rhos, gridinfo, cache)
    'fieldDeltaBand',          @() fieldDeltaBand (prev, changed, Psi, rhos, gridinfo)
    'fieldDeltaBand 6 args',   @() fieldDeltaBand (prev, changed, Psi, rhos, gridinfo, cache)
    'refused changedList',     ...
        @() refused (@() fieldDeltaBand (prev, int32([changed 99999]), Psi, rhos, gridinfo))
    'refused cache',           @() refused (@() fieldFromLevel (Psi, rhos, gridinfo, ones (M, 2)))
  };
  for i = 1:rows (calls)
    [name, call] = calls{i, :};
    for n = 1:500                         % let the interpreter settle first
      call ();
    end
    before = residentKiB ();
    for n = 1:10000
      call ();
    end
    growth = residentKiB () - before;
    printf ('%-24s resident memory %+d KiB over 10000 calls\n', name, growth);
    assert (growth < 4096, sprintf ('%s: resident memory grew by %d KiB', name, growth));
  end
end

function out = refused (call)
  out = [];
  try
    call ();
  catch
    return;
  end
  error ('the call was not refused');
end

function kib = residentKiB ()
  status = fileread ('/proc/self/status');
  kib = str2double (regexp (status, 'VmRSS:\s*(\d+)', 'tokens', 'once'){1});
end
