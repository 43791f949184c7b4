function sectionGravityOctave (n = 1024)
  % sectionGravityOctave (n): the sectionGravity module against a plain vectorised Octave
  % sum of the same closed form (plainSectionGravity below, written the way a user would
  % write it), and against fieldFromLevel, on one thread, all in this one run.
  % The body is an ellipse over half of an n x n section of 10 m cells. The plain sum is
  % timed on a few stations (its cost is the same for every station) and scaled to S.
  % Run from the repository root with the modules on the path, for example
  %   octave-cli --eval "addpath('build/mex', 'inst', 'bench/gravity'); sectionGravityOctave"
  setenv ('LSGRAV_NUM_THREADS', '1');
  h = 10;
  section = lsgravSection (h/2 + h * (0:n-1), h/2 + h * (0:n-1));
  [c, r] = meshgrid (0:n-1, 0:n-1);
  Psi = ((r - n/2) / (0.45 * n)).^2 + ((c - n/2) / (0.354 * n)).^2 - 1;
  contrast = 2500;
  lattice = [section.x0 + h * (0:n-1)', -h/2 * ones(n, 1)];      % one station per column
  rand ('seed', 5);
  irregular = [n * h * (1.4 * rand(500, 1) - 0.2), -300 * rand(500, 1)];

  % The plain sum, per station, on a few stations of each set.
  few = 4;
  tic; plain = plainSectionGravity (Psi, section, lattice(1:few, :), contrast); perLattice = toc / few;
  tic; plainIrregular = plainSectionGravity (Psi, section, irregular(1:few, :), contrast);
  perIrregular = toc / few;

  gLattice = sectionGravity (Psi, section, lattice, contrast);  % makes and keeps the spectra
  latticeTime = medianTime (@() sectionGravity (Psi, section, lattice, contrast), 10);
  gIrregular = sectionGravity (Psi, section, irregular, contrast);
  irregularTime = medianTime (@() sectionGravity (Psi, section, irregular, contrast), 5);
  gridinfo = [h/2, h/2 + (n-1) * h, h/2, h/2 + (n-1) * h, h/2, 0, h/2, h/2 + (n-1) * h];
  seedTime = medianTime (@() fieldFromLevel (Psi, [0 contrast], gridinfo), 10);

  agree = max ([abs(plain - gLattice(1:few, :))(:); abs(plainIrregular - gIrregular(1:few, :))(:)]) / ...
          max (abs (gLattice(:)));
  printf ('sectionGravity, %d^2 cells of 10 m, ellipse over half the grid, 1 thread\n', n);
  printf (['(plain sum timed on %d stations and scaled; ' ...
           'it agrees with the module to %.1e of the largest)\n'], few, agree);
  printf ('| stations | plain Octave sum [s] | sectionGravity [ms] | module is faster by |\n');
  printf ('|---|---:|---:|---:|\n');
  printf ('| %d on the lattice (FFT, spectra kept) | %.0f | %.1f | %.0fx |\n', n, perLattice * n, ...
          1e3 * latticeTime, perLattice * n / latticeTime);
  printf ('| 500 irregular (column runs) | %.0f | %.1f | %.0fx |\n', perIrregular * 500, ...
          1e3 * irregularTime, perIrregular * 500 / irregularTime);
  printf (['fieldFromLevel on the same grid: %.1f ms; ' ...
           'sectionGravity on the lattice / fieldFromLevel: %.2f\n'], 1e3 * seedTime, latticeTime / seedTime);
end

function g = plainSectionGravity (Psi, section, stations, contrast)
  % The textbook 2-D rectangle, g = 2 G rho [x ln r + z atan(x/z), z ln r + x atan(z/x)]
  % summed over the corners of every inside cell, vectorised over the cells.
  G = 6.6743e-11;
  [r, c] = find (Psi <= 0);
  x1 = section.x0 + (c - 1.5) * section.dx;  x2 = x1 + section.dx;
  z1 = section.z0 + (r - 1.5) * section.dz;  z2 = z1 + section.dz;
  g = zeros (rows (stations), 2);
  for s = 1:rows (stations)
    a1 = x1 - stations(s, 1);  a2 = x2 - stations(s, 1);
    b1 = z1 - stations(s, 2);  b2 = z2 - stations(s, 2);
    Fz = @(x, z) x .* log (hypot (x, z)) + z .* atan (x ./ z);
    Fx = @(x, z) z .* log (hypot (x, z)) + x .* atan (z ./ x);
    g(s, 1) = sum (Fz (a2, b2) - Fz (a1, b2) - Fz (a2, b1) + Fz (a1, b1));
    g(s, 2) = sum (Fx (a2, b2) - Fx (a1, b2) - Fx (a2, b1) + Fx (a1, b1));
  end
  g = 2 * G * contrast * 1e5 * g;
end

function t = medianTime (call, repeats)
  times = zeros (repeats, 1);
  for k = 1:repeats
    tic; call (); times(k) = toc;
  end
  t = median (times);
end
