classdef lsgravDemoResult
  % LSGRAVDEMORESULT  The result of lsgravDemo: its figures, history and last band.
  %
  %   Read it like a struct (r.misfitReduction, r.inversion.chi2, r.inversion.Psi); shown
  %   without a semicolon it prints a short summary instead of every array it holds.
  %
  %   See also lsgravDemo.

  properties
    misfitReduction    % first chi^2 / last chi^2
    chi2Ratio          % last chi^2 / target
    massError          % (recovered - true) / true anomalous mass
    columnCorrelation  % correlation of the thickness per column with the true one
    iou                % intersection over union of the recovered and true bodies
    seconds            % run time of the inversion loop
    iterations         % accepted steps
    inversion          % the lsgravInvert result
  end

  methods
    function result = lsgravDemoResult (fields)
      for name = fieldnames (fields)'
        result.(name{1}) = fields.(name{1});
      end
    end

    function disp (result)
      fprintf ('  lsgravDemo result: %d x %d grid, %d iterations in %.2f s\n', ...
               size (result.inversion.Psi), result.iterations, result.seconds);
      fprintf ('    misfitReduction   %10.1f\n', result.misfitReduction);
      fprintf ('    chi2Ratio         %10.3f\n', result.chi2Ratio);
      fprintf ('    massError         %10.3f\n', result.massError);
      fprintf ('    columnCorrelation %10.3f\n', result.columnCorrelation);
      fprintf ('    iou               %10.3f\n', result.iou);
      fprintf ('    inversion         the lsgravInvert result (see help lsgravInvert)\n');
    end
  end
end
