function test_sectionGravity_model ()
  % The modules on the cases a new user tries first: a buried cylinder against the
  % textbook line mass, stations on the lattice (FFT) against stations just off it (run
  % sums), kept spectra, the 2.5-D strike, and lsgravSection's struct.
  G = 6.6743e-11;
  R = 100; depth = 300; rho = 500; h = 5;
  section = lsgravSection (h/2:h:600, -1000 + h/2:h:1000);
  assert (section, struct ('z0', h/2, 'dz', h, 'x0', -1000 + h/2, 'dx', h, 'rows', 120, 'columns', 400));
  [X, Z] = meshgrid (-1000 + h/2:h:1000, h/2:h:600);
  Psi = (hypot (X, Z - depth) - R) / h;
  x = (-1000 + h/2:4*h:1000)';
  onLattice = [x, zeros(size (x))];
  g = sectionGravity (Psi, section, onLattice, rho, 'coverage', 'fractional');
  line = 2 * pi * G * rho * R^2 * [depth ./ (x.^2 + depth^2), -x ./ (x.^2 + depth^2)] * 1e5;
  assert (max (abs (g(:) - line(:))) < 2e-3 * max (line(:)), 'cylinder: %g mGal from the line mass', ...
          max (abs (g(:) - line(:))));
  assert (abs (max (g(:,1)) - 2 * pi * G * rho * R^2 / depth * 1e5) < 2e-3 * max (line(:)));

  offLattice = onLattice + [1e-9, 0];
  gOff = sectionGravity (Psi, section, offLattice, rho, 'coverage', 'fractional');
  assert (max (abs (g(:) - gOff(:))) <= 1e-10 * max (abs (g(:))), 'FFT and run sums differ');

  again = sectionGravity (Psi, section, onLattice, rho, 'coverage', 'fractional');
  assert (isequal (again, g), 'the kept spectra changed the result');
  clear sectionGravity
  unkept = sectionGravity (Psi, section, onLattice, rho, 'coverage', 'fractional', 'cache', false);
  assert (isequal (unkept, g), 'without kept spectra the result differs');

  % A long strike is 2-D; a short one is weaker; the mirror image negates gx.
  long = sectionGravity (Psi, section, onLattice, rho, 'coverage', 'fractional', 'strike', 1e7);
  assert (max (abs (long(:) - g(:))) < 1e-8 * max (abs (g(:))));
  short = sectionGravity (Psi, section, onLattice, rho, 'coverage', 'fractional', 'strike', 200);
  assert (all (short(:,1) < g(:,1)) && all (short(:,1) > 0));
  mirrored = sectionGravity (fliplr (Psi), section, [-x, zeros(size (x))], rho, 'coverage', 'fractional');
  assert (max (abs (mirrored - [g(:,1), -g(:,2)])(:)) < 1e-12 * max (abs (g(:))));

  % Stations inside the body, on cell corners and edges stay finite.
  inside = [0 depth; h/2 depth - h/2; 0 depth - R; 3 0];
  gi = sectionGravity (Psi, section, inside, rho);
  assert (all (isfinite (gi(:))));
  assert (size (sectionGravity (Psi, section, zeros (0, 2), rho)), [0 2]);
end
