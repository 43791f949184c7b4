function g = polygonGravity (vertices, contrast, stations)
  % POLYGONGRAVITY  Closed-form gravity of a 2-D polygonal body, for synthetic data.
  %
  %   g = polygonGravity (vertices, contrast, stations)
  %
  %   vertices  K x 2 [x z] corners of the body's cross-section in metres, z positive
  %             down, in either order around the body (a simple polygon)
  %   contrast  density contrast in kg/m^3
  %   stations  S x 2 [x z] in metres, outside the body or on its outline
  %   g         S x 2 [gz gx] in mGal: gz positive down, gx positive towards +x
  %
  %   The attraction of an infinitely long body, 2*G*contrast times the integral of
  %   (dz, dx)/(dx^2 + dz^2) over the cross-section, summed edge by edge (Talwani's
  %   line integral): the triangle from the station to the edge P1 -> P2 adds
  %     gz: Nx*log(r2/r1) + Nz*(theta2 - theta1)
  %     gx: Nx*(theta2 - theta1) + Nz*log(r1/r2)
  %   where N is the foot of the perpendicular from the station to the edge's line,
  %   r1, r2 the distances to the two ends and theta2 - theta1 the angle the edge
  %   subtends. Used by the examples to make their data from the textbook formula
  %   rather than from the inversion's own model.
  %
  %   Example:
  %     square = [-50 100; 50 100; 50 200; -50 200];
  %     g = polygonGravity (square, 400, [0 0; 300 0])

  G = 6.6743e-11;
  g = zeros (rows (stations), 2);
  next = [2:rows(vertices), 1];
  area = sum (vertices(:, 1) .* vertices(next, 2) - vertices(next, 1) .* vertices(:, 2)) / 2;
  for s = 1:rows (stations)
    p1 = vertices - stations(s, :);
    p2 = p1(next, :);
    edge = p2 - p1;
    t = -sum (p1 .* edge, 2) ./ max (sum (edge .^ 2, 2), realmin);
    foot = p1 + t .* edge;
    angle = atan2 (p1(:, 1) .* p2(:, 2) - p1(:, 2) .* p2(:, 1), sum (p1 .* p2, 2));
    logRatio = log (hypot (p2(:, 1), p2(:, 2)) ./ hypot (p1(:, 1), p1(:, 2)));
    % An edge through the station (a station on the body's outline) spans a
    % triangle of no area: it adds nothing, where the formula gives 0 * Inf.
    logRatio(foot(:, 1) == 0 & foot(:, 2) == 0) = 0;
    g(s, 1) = sum (foot(:, 1) .* logRatio + foot(:, 2) .* angle);
    g(s, 2) = sum (foot(:, 1) .* angle - foot(:, 2) .* logRatio);
  end
  g = 2 * G * contrast * sign (area) * g * 1e5;   % m/s^2 to mGal, either orientation
end
