function writeArrays (folder, key, value)
  % WRITEARRAYS  Append an array, or every field of a 1x1 struct, to a folder that the
  % Python tests read: <key>.bin holds the raw column-major values and manifest.txt a
  % line "<key> <class> <rows> <columns>". A struct's fields are written as <key>.<field>.
  if (isstruct (value))
    for name = fieldnames (value)'
      writeArrays (folder, [key '.' name{1}], value.(name{1}));
    end
    return;
  end
  fid = fopen (fullfile (folder, [key '.bin']), 'w');
  if (islogical (value))
    fwrite (fid, value, 'uint8');              % one byte a value, as numpy's bool
  else
    fwrite (fid, value, class (value));
  end
  fclose (fid);
  fid = fopen (fullfile (folder, 'manifest.txt'), 'a');
  fprintf (fid, '%s %s %d %d\n', key, class (value), rows (value), columns (value));
  fclose (fid);
end
