% MAKEGALLERY  Runs every example at its own size and writes the README's thumbnails.
%
% The figures go to doc/gallery/<example>.png at a third of their size (block
% averages of 3 x 3 pixels). Run from Octave with the modules and inst/ on the
% path.

root = fileparts (fileparts (mfilename ('fullpath')));
addpath (fullfile (root, 'examples'), fullfile (root, 'demo'));
gallery = fullfile (root, 'doc', 'gallery');
if (~exist (gallery, 'dir'))
  mkdir (gallery);
end
work = tempname ();
mkdir (work);
back = pwd ();
cd (work);
for name = {'dippingDyke', 'buriedCylinder', 'faultStep', 'sedimentaryBasin', 'twoBodies', 'seedLoop'}
  clear -x name root gallery work back
  source (fullfile (root, 'examples', [name{1} '.m']));
  picture = double (imread ([name{1} '.png']));
  [h, w, c] = size (picture);
  h = 3 * floor (h / 3);
  w = 3 * floor (w / 3);
  blocks = reshape (picture(1:h, 1:w, :), 3, h / 3, 3, w / 3, c);
  thumbnail = uint8 (squeeze (mean (mean (blocks, 1), 3)));
  imwrite (thumbnail, fullfile (gallery, [name{1} '.png']));
end
cd (back);
confirm_recursive_rmdir (false, 'local');
rmdir (work, 's');
