function s = makeDiskBand (M, N, radius, bw, alpha = 0, dt = 0.5)
  % s = makeDiskBand (M, N, radius, bw[, alpha, dt]): the first band structure of a
  % disk of the given radius (pixels) centred on an M x N grid: Psi = distance - radius,
  % negative inside. See makeBand.
  [c, r] = meshgrid (0:N-1, 0:M-1);
  s = makeBand (hypot (r - (M-1)/2, c - (N-1)/2) - radius, bw, alpha, dt);
end
