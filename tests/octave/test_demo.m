function test_demo ()
  % The demo inverts: a small grid must meet the figures the full demo promises, and
  % the drawing path must write a PNG without a display.
  addpath (fullfile (fileparts (mfilename ('fullpath')), '..', '..', 'demo'));
  figureFile = [tempname() '.png'];
  cleanup = onCleanup (@() delete_if_there (figureFile));

  result = lsgravDemo ('rows', 40, 'columns', 80, 'quiet', true, 'figure', figureFile);
  assert (result.misfitReduction >= 100, 'misfit fell only %.1f-fold', result.misfitReduction);
  assert (result.areaError <= 0.2, 'area is off by %.0f%%', 100 * result.areaError);
  assert (result.columnCorrelation >= 0.7, 'column correlation %.2f', result.columnCorrelation);
  assert (all (diff (result.history.misfit) < 0), 'an accepted step raised the misfit');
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
