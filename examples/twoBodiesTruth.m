function bodies = twoBodiesTruth ()
  % TWOBODIESTRUTH  The two bodies behind twoBodies.csv: polygon corners [x z] in
  % metres, z positive down (0 is sea level; the ground is 170-235 m above it).
  %   bodies{1}  a lens 240 m long and 100 m thick, centre (450, -60)
  %   bodies{2}  a pipe of radius 50 m, centre (1100, -30)
  %   Both have the contrast 350 kg/m^3.
  t = (0:23)' * pi / 12;
  bodies = {[450 + 120 * cos(t), -60 + 50 * sin(t)], [1100 + 50 * cos(t), -30 + 50 * sin(t)]};
end
