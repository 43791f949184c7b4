function test_gravity_unload ()
  % The gravity modules keep worker threads and kernel spectra between calls: clearing a
  % module unloads it (its threads joined, its memory released, nothing left mapped) and
  % the next call loads it afresh with the same results. Octave's exit then has no
  % threads to wait for.
  [Psi, rhos, gridinfo, changed] = body ();
  gcalc = fieldFromLevel (Psi, rhos, gridinfo);
  updated = fieldDeltaBand (gcalc, changed, Psi, rhos, gridinfo);
  assert (isMapped ('fieldFromLevel') && isMapped ('fieldDeltaBand'));

  clear fieldFromLevel
  assert (! isMapped ('fieldFromLevel'), 'clear fieldFromLevel left the module loaded');
  assert (isequal (fieldFromLevel (Psi, rhos, gridinfo), gcalc));

  % The kernel spectra kept between calls (34 MB for this grid, a body in every row) go
  % with the module.
  M = 1024; N = 1024;
  [c, r] = meshgrid (0:N-1, 0:M-1);
  wide = [0 M-1 0 N-1 1 0 0 N-1];
  before = residentKilobytes ();
  fieldFromLevel (abs (c - 500) - 300, rhos, wide);
  fieldFromLevel (abs (c - 500) - 300, rhos, wide);  % spectra are kept from the second call
  kept = residentKilobytes ();
  clear fieldFromLevel
  released = kept - residentKilobytes ();
  assert (kept - before > 25e3 && released > 25e3, ...
          'resident memory %d kB before, %d kB with the kept spectra, %d kB released by clear', ...
          before, kept, released);

  clear all
  assert (! isMapped ('fieldFromLevel') && ! isMapped ('fieldDeltaBand'), ...
          'clear all left a gravity module loaded');
  [Psi, rhos, gridinfo, changed] = body ();
  gcalc = fieldFromLevel (Psi, rhos, gridinfo);
  assert (isequal (fieldDeltaBand (gcalc, changed, Psi, rhos, gridinfo), ...
                   fieldDeltaBand (gcalc, changed, Psi, rhos, gridinfo)));
end

% A disk on a grid large enough for several threads, and the pixels next to its edge.
function [Psi, rhos, gridinfo, changed] = body ()
  M = 512; N = 512;
  [c, r] = meshgrid (0:N-1, 0:M-1);
  Psi = hypot (r - 240, c - 260) - 150;
  rhos = [0 2500];
  gridinfo = [0 M-1 0 N-1 1 0 0 N-1];
  changed = int32 (find (abs (Psi) < 1) - 1);
end

function kb = residentKilobytes ()
  status = fileread ('/proc/self/status');
  kb = str2double (regexp (status, 'VmRSS:\s*(\d+)', 'tokens', 'once'){1});
end

function mapped = isMapped (module)
  maps = fileread ('/proc/self/maps');
  mapped = ! isempty (strfind (maps, [filesep module '.mex']));
end
