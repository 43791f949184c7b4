% SECTIONGRAVITYDELTA  Section gravity updated for the cells whose coverage changed.
%
%   g = sectionGravityDelta(prevG, cells, oldPsi, newPsi, section, stations, contrast)
%   g = sectionGravityDelta(..., 'name', value, ...)
%
%   prevG     S x 2 double [gz gx] in mGal at the stations, from sectionGravity (or an
%             earlier sectionGravityDelta) with oldPsi.
%   cells     int32 or double vector of 0-based pixel indices (r + c*M) that may have
%             changed, for example changedInd of frontStep for binary coverage, or
%             int32(find(newPsi ~= oldPsi) - 1) for fractional coverage. Each cell
%             counts once however often it is listed; a cell whose coverage did not
%             change adds nothing.
%   oldPsi    M x N level-set grid that prevG belongs to.
%   newPsi    M x N level-set grid after the change.
%   section, stations, contrast and the options 'coverage', 'strike', 'edges' and
%   'extendTo' (the same edges keep the updates equal to the full model) as for
%             sectionGravity; use the same ones as for prevG. ('cache' is accepted and
%             has no effect here.)
%   g         prevG plus, for each listed cell, contrast times the change of its
%             coverage times the cell's attraction: equal to sectionGravity(newPsi, ...)
%             to rounding when every changed cell is listed.
%
%   Each listed cell costs about 65 ns per station on one core. A full sectionGravity
%   of a 1024 x 1024 section costs as much as about 1100 changed cells for irregular
%   stations, but only about 190 for stations on the column lattice (its FFT path).
%
%   Errors: lsgrav:sectionGravityDelta:badPrevG, badCells, badOldPsi, badNewPsi and
%   those of sectionGravity.
%
%   Example:
%     section = lsgravSection(5:10:495, 5:10:995);
%     [X, Z] = meshgrid(5:10:995, 5:10:495);
%     oldPsi = (hypot(X - 500, Z - 200) - 80) / 10;
%     newPsi = oldPsi - 0.5;                              % the disk grows by 5 m
%     stations = [(0:50:1000)', -2 * ones(21, 1)];
%     g0 = sectionGravity(oldPsi, section, stations, 300);
%     cells = int32(find((oldPsi <= 0) ~= (newPsi <= 0)) - 1);
%     g = sectionGravityDelta(g0, cells, oldPsi, newPsi, section, stations, 300);
%     max(abs(g - sectionGravity(newPsi, section, stations, 300)))   % rounding only
%
%   See also sectionGravity, lsgravSection, frontStep.
