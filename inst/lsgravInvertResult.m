classdef lsgravInvertResult
  % LSGRAVINVERTRESULT  The result of lsgravInvert: fields as documented there, a
  % short display at the prompt, and struct (result) for a plain struct.
  properties
    Psi = [];
    band = [];
    predicted = [];
    chi2 = [];
    mass = [];
    dt = [];
    iterations = 0;
    stopReason = '';
    seconds = 0;
    targetChi2 = 0;
    dataUsed = 0;
    model = '';
    coverage = '';
    contrast = 0;
    pieces = struct ('mass', {}, 'area', {}, 'centroid', {});
    pruned = struct ('sliverCells', 0, 'pieces', 0);
    topology = {};
    warnings = struct ('reason', {}, 'text', {});
    contrastError = 0;
    contrastBounds = [];
    contrastOnBound = false;
    regional = [];
    massBeyondStations = 0;
  end
  methods
    function obj = lsgravInvertResult (s)
      if (nargin > 0)
        for name = fieldnames (s)'
          obj.(name{1}) = s.(name{1});
        end
        if (isstruct (obj.topology))
          obj.topology = {obj.topology.change};
        end
      end
    end
    function disp (obj)
      fprintf ('  lsgravInvert result (%s model, %s coverage): %s after %d iterations, %.2f s\n', ...
               obj.model, obj.coverage, obj.stopReason, obj.iterations, obj.seconds);
      if (! isempty (obj.chi2))
        fprintf ('    chi2 %.4g -> %.4g (target %.4g, %d data)\n', obj.chi2(1), obj.chi2(end), ...
                 obj.targetChi2, obj.dataUsed);
        fprintf ('    mass %.4g -> %.4g kg/m, Psi %d x %d\n', obj.mass(1), obj.mass(end), ...
                 rows (obj.Psi), columns (obj.Psi));
        fprintf ('    %d piece(s)', numel (obj.pieces));
        if (obj.pruned.sliverCells > 0 || obj.pruned.pieces > 0)
          fprintf ('; removed as not needed by the data: %d sliver cell(s), %d piece(s)', ...
                   obj.pruned.sliverCells, obj.pruned.pieces);
        end
        if (! isempty (obj.topology))
          fprintf ('; topology changes: %s', strjoin (obj.topology, ', '));
        end
        fprintf ('\n');
      end
      bound = '';
      if (obj.contrastOnBound)
        bound = ', on a bound';
      end
      regional = 'none';
      if (isstruct (obj.regional))
        regional = obj.regional.name;
      end
      fprintf ('    contrast %.4g kg/m^3%s, regional %s\n', obj.contrast, bound, regional);
    end
    function s = struct (obj)
      s = struct ();
      for name = properties (obj)'
        s.(name{1}) = obj.(name{1});
      end
    end
  end
end

