function lsgrav ()
  % LSGRAV  Narrow-band level sets and 2-D gravity for level-set inversion.
  %
  %   Level-set front (all indices 0-based, Psi negative inside the body):
  %     bandInit          - first band structure from a bare level-set grid
  %     frontStep         - move the zero level set one time step with given speeds
  %     bandRefresh       - rebuild the band around the present zero level set
  %     zeroLevelSet      - zero-contour points of a grid, as the band's curvePts
  %
  %   Gravity (one station above each grid column):
  %     fieldFromLevel    - gravity of the body at the stations, whole grid
  %     fieldDeltaBand    - update a gravity array for the pixels that changed side
  %
  %   Inversion in one call, compiled end to end (doc/inversion.md):
  %     lsgravInvert        - fit gz (and gx) in mGal to their noise; result, history
  %     lsgravEnsemble      - many inversions of one survey on the threads; probability map
  %
  %   Gravity in mGal, stations anywhere, 2-D or 2.5-D cells (doc/physical-model.md):
  %     lsgravSection       - section geometry from the cell-centre coordinates
  %     sectionGravity      - gravity of the body at any stations
  %     sectionGravityDelta - update it for the cells whose coverage changed
  %
  %   From a survey file to a figure (doc/guide.md; worked examples in examples/):
  %     lsgravReadStations  - stations, data and sigma from a CSV file with units
  %     lsgravWriteStations - save stations and (predicted) data in the same format
  %     lsgravUnitScale     - factor from a length or gravity unit to m or mGal
  %     lsgravSurveySection - a section of cells under the stations, and its air cells
  %     lsgravStartModel    - a starting level set: slab, half-space or mask
  %     lsgravPlot          - the section with its body, the data, chi^2 (or an
  %                           ensemble's probability map); PNG/PDF/SVG
  %
  %   Demo (in demo/, or in the package):
  %     lsgravDemo        - a level-set inversion of synthetic gravity data
  %     lsgravMisfitSpeed - the speed of each curve point that lowers the misfit
  %
  %   A loop of an inversion:
  %     s = bandInit (Psi, 3, 0.5, 1, zeroLevelSet (Psi));
  %     g = fieldFromLevel (s.Psi, [0 contrast], gridinfo);
  %     s = frontStep (s, speeds);                  % one speed per row of s.curvePts
  %     g = fieldDeltaBand (g, s.changedInd, s.Psi, [0 contrast], gridinfo);
  %     s.curvePts = zeroLevelSet (s.Psi);
  %
  %   Each function has its own help: help frontStep, and so on.

  help lsgrav
end
