function test_demo ()
  % The demo inverts: a small grid must meet the figures the full demo promises (the
  % data fitted to the noise, the mass within 10%, the thickness per column followed),
  % and the drawing path must write a PNG without a display.
  addpath (fullfile (fileparts (mfilename ('fullpath')), '..', '..', 'demo'));
  figureFile = [tempname() '.png'];
  cleanup = onCleanup (@() delete_if_there (figureFile));

  result = lsgravDemo ('rows', 40, 'columns', 80, 'quiet', true, 'figure', figureFile);
  assert (result.chi2Ratio <= 1, 'chi2 stayed %.3f times the target (%s)', result.chi2Ratio, ...
          result.inversion.stopReason);
  assert (result.misfitReduction >= 100, 'misfit fell only %.1f-fold', result.misfitReduction);
  assert (abs (result.massError) <= 0.1, 'mass is off by %.0f%%', 100 * result.massError);
  assert (result.columnCorrelation >= 0.8, 'column correlation %.2f', result.columnCorrelation);
  info = dir (figureFile);
  assert (numel (info) == 1 && info.bytes > 1000, 'no figure written to %s', figureFile);

  try
    lsgravDemo ('colums', 80);
    error ('lsgravDemo accepted a misspelt option');
  catch err
    assert (strcmp (err.identifier, 'lsgrav:lsgravDemo:badOption'), err.message);
  end
end

function delete_if_there (file)
  if (exist (file, 'file'))
    delete (file);
  end
end
