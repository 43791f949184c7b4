% SECTIONGRAVITY  Gravity of a level-set body in a vertical section, in mGal.
%
%   g = sectionGravity(Psi, section, stations, contrast)
%   g = sectionGravity(Psi, section, stations, contrast, 'name', value, ...)
%
%   Psi        real double M x N level-set grid of finite values, negative inside the
%              body, in cell units; pixel r + c*M is the cell of row r, column c.
%   section    the cells' geometry from lsgravSection(z, x): cell (r, c) is centred at
%              depth z0 + r*dz and position x0 + c*dx (metres, z positive down) and
%              spans dz by dx about that centre.
%   stations   S x 2 real double [x z] in metres, anywhere: between or beyond the
%              columns, above, on or below the top of the section, inside cells.
%   contrast   the body's density contrast in kg/m^3 (a real scalar).
%   g          S x 2 double [gz gx] in mGal (1 mGal = 1e-5 m/s^2), one row per station.
%              gz is positive downward: a body of positive contrast below a station
%              gives gz > 0. gx is positive towards +x: such a body at larger x than
%              the station gives gx > 0.
%
%   Options:
%   'coverage'  how much of a cell counts, from its Psi:
%                 'binary' (default)  1 where Psi <= 0, else 0;
%                 'fractional'        min(1, max(0, 1/2 - Psi)): a one-cell ramp across
%                                     the zero level, so that the result changes smoothly
%                                     as the front moves.
%   'strike'    Inf (default): 2-D, every cell infinitely long across the profile.
%               L > 0 (metres, at least 1e-6): 2.5-D, every cell a rectangular prism
%               of length L centred on the profile.
%   'cache'     true (default): when the stations share one depth and lie on the
%               column lattice x0 + j*dx (j any whole number, beyond the grid ends too),
%               the kernel spectra of this geometry are kept for the next call (up to
%               256 MB; `clear sectionGravity` releases them). false: this call neither
%               uses nor keeps them.
%   'edges'     'truncate' (default): nothing beyond the section's cells.
%               'extend': each run of covered cells in the first and the last column
%               continues outward 'extendTo' metres as one long rectangle (a prism for a
%               finite strike), so a layer that continues past the ends shows no end
%               effect. gz of what lies beyond extendTo is about 2/pi * depth / extendTo
%               of a half-infinite slab's gz; in 2-D gx of a continued layer grows like
%               log(extendTo) and has no limit, so for gx choose the distance the layer
%               really reaches. lsgravInvert extends by default.
%   'extendTo'  metres beyond the section's outer edges, > 0, at most 1e12 [1e6].
%
%   Every cell adds contrast * coverage times the closed-form attraction of the whole
%   cell: in 2-D the integral of 2*G*rho*(dz, dx)/(dx^2 + dz^2) over the cell, in 2.5-D
%   the rectangular-prism formula, with G = 6.6743e-11 m^3 kg^-1 s^-2. A station on a
%   cell edge or corner, or inside a cell, gets the finite limit. Beyond 100 times its
%   larger side, a cell (or a column run) is integrated by a quadrature exact to its
%   fifth moments (its multipole expansion), where the closed form would lose digits to
%   cancellation: every cell keeps 12 or more digits at any distance. Stations on the
%   lattice are summed by FFT, others by columns: each column's run of full cells is
%   one rectangle, so the cost grows with the body's boundary, not its area. Both give
%   the same values to 1e-12 of the largest. The number of threads can be lowered with
%   LSGRAV_NUM_THREADS; the result does not depend on it.
%
%   Errors: lsgrav:sectionGravity:badPsi, badSection, badStations, badContrast,
%   badCoverage, badStrike, badCache, badOption; outOfMemory.
%
%   Example:
%     section = lsgravSection(5:10:995, 5:10:1995);       % 100 x 200 cells of 10 m
%     [X, Z] = meshgrid(5:10:1995, 5:10:995);
%     Psi = (hypot(X - 1000, Z - 300) - 100) / 10;        % cylinder R = 100 m at 300 m
%     stations = [(0:20:2000)', zeros(101, 1)];           % on the surface
%     g = sectionGravity(Psi, section, stations, 500, 'coverage', 'fractional');
%     plot(stations(:,1), g(:,1))                         % peak about 0.70 mGal
%
%   See also lsgravSection, sectionGravityDelta, fieldFromLevel.
