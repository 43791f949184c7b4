% FIELDFROMLEVEL  Gravity of a level-set body at a line of stations.
%
%   gcalc = fieldFromLevel(Psi, rhos, gridinfo)
%   gcalc = fieldFromLevel(Psi, rhos, gridinfo, cacheRinv3)
%
%   Psi         real double M x N level-set grid, M and N at least 2. A pixel is
%               inside the body when Psi <= 0 (also NaN), outside when Psi > 0.
%   rhos        real double [rhoOutside rhoInside]. Only rhoInside is used here:
%               outside pixels contribute nothing, so give densities as contrasts,
%               rhos = [0 contrast], and fieldDeltaBand will track this result.
%   gridinfo    real double, 8 elements (one unit of length, e.g. metres):
%                 1  row coordinate of row 0        2  row coordinate of row M-1
%                 3  column coordinate of column 0  4  column coordinate of column N-1
%                 5  offset of the station line: a pixel's distance from the station
%                    line along the row axis is its row coordinate + gridinfo(5)
%                 6  not used
%                 7  column coordinate of station 0 (stations are spaced like the
%                    columns, one per column)
%                 8  column coordinate of the last station (used only to size a
%                    kernel table)
%   cacheRinv3  optional kernel table, M x CN double: element (j+1, i+1) holds
%               (X_j^2 + E_i^2)^(-3/2) with X_j the row-axis distance of row j and
%               E_i = (gridinfo(3) - gridinfo(7)) - i*dc; CN must cover the largest
%               station-pixel distance in column spacings plus one. Build it once
%               per geometry. Its size is checked: a table without M rows or with
%               too few columns is refused (lsgrav:fieldFromLevel:badCacheRinv3),
%               and the message gives the size needed.
%   gcalc       N x 2 double, one row per station (station k above column k):
%               gcalc(:,1) = F * sum(rho * X ./ r.^3)   (along the row axis: the
%                            vertical attraction when rows run downward in depth
%                            and the stations lie above the grid)
%               gcalc(:,2) = F * sum(rho * H ./ r.^3)   (along the column axis)
%               with X, H the pixel-minus-station offsets, r = hypot(X, H), and
%               F = 6.67e-11 / (dr*dc), dr and dc the row and column spacings.
%               A body of positive contrast below the stations gives gcalc(:,1) > 0.
%
%   A station at the centre of an inside pixel (X = 0 and H = 0) gets NaN in both
%   columns of gcalc, since the kernel is singular there; the other stations are not
%   affected. Keep the stations off the pixel centres, for example with the cell
%   centres at (r + 1/2)*dr below a station line at 0: gridinfo(1) = dr/2 and
%   gridinfo(5) = 0, as in the example.
%
%   The modules use all cores. The environment variable LSGRAV_NUM_THREADS, a whole
%   number >= 1, lowers the number of threads (for example 1 in a parallel outer
%   loop). Any other value (0, abc) is ignored with a warning, once per value, and
%   all cores are used. The threads wait between calls; results are the same, bit
%   for bit, whatever the number of threads.
%
%   From the second call on one geometry (the same size, gridinfo and, with
%   cacheRinv3, the same table contents) the module keeps the spectra of the kernel
%   rows, so that later calls transform only the body: about 1.6 times faster, 2 to
%   2.7 times with cacheRinv3 (the first call costs what it did before, the second
%   about 1.6 times that, as it fills the table). At most 256 MiB are kept (a
%   1024 x 1024 grid takes 34 MB, 2048 x 2048 134 MB), the geometry used least
%   recently dropped first; a larger geometry is transformed on every call.
%   clear fieldFromLevel (or clear all) releases them with the threads.
%
%   Example:
%     M = 100; N = 200; h = 10;                        % 10 m cells
%     gridinfo = [h/2, h/2 + (M-1)*h, h/2, h/2 + (N-1)*h, 0, 0, h/2, h/2 + (N-1)*h];
%     [c, r] = meshgrid(0:N-1, 0:M-1);
%     Psi = hypot(r - 40, c - 100) - 12;             % a disk 400 m deep
%     g = fieldFromLevel(Psi, [0 300], gridinfo);    % contrast 300 kg/m^3
%     plot(g(:,1))
%
%   See also fieldDeltaBand, bandInit.
