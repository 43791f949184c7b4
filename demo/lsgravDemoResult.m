classdef lsgravDemoResult
  % LSGRAVDEMORESULT  The result of lsgravDemo: its figures, history and last band.
  %
  %   Read it like a struct (r.misfitReduction, r.history.misfit, r.band.Psi); shown
  %   without a semicolon it prints a short summary instead of every array it holds.
  %
  %   See also lsgravDemo.

  properties
    misfitReduction    % first misfit / last misfit
    areaError          % |recovered area - true area| / true area
    columnCorrelation  % correlation of the thickness per column with the true one
    iou                % intersection over union of the recovered and true bodies
    seconds            % run time of the inversion loop
    iterations         % accepted steps
    history            % misfit and area per iteration (first entry: the start)
    band               % the last band structure
  end

  methods
    function result = lsgravDemoResult (fields)
      for name = fieldnames (fields)'
        result.(name{1}) = fields.(name{1});
      end
    end

    function disp (result)
      fprintf ('  lsgravDemo result: %d x %d grid, %d iterations in %.1f s\n', ...
               size (result.band.Psi), result.iterations, result.seconds);
      fprintf ('    misfitReduction   %10.1f\n', result.misfitReduction);
      fprintf ('    areaError         %10.3f\n', result.areaError);
      fprintf ('    columnCorrelation %10.3f\n', result.columnCorrelation);
      fprintf ('    iou               %10.3f\n', result.iou);
      fprintf ('    history           misfit and area, %d values each\n', numel (result.history.misfit));
      fprintf ('    band              the last band structure (see help frontStep)\n');
    end
  end
end
