# Sourced by the benchmark scripts: writes the 4x6 card's inputs into the current folder, seeded so
# every run measures the same files: a photo-like 1632 x 2448 JPEG template, an 8-bit PNG mask with
# two holes, a 128 x 96 PNG watermark and a 1632 x 2448 PNG gold picture.
make_card_inputs() {
  convert -seed 7 -size 1632x2448 plasma:fractal -quality 92 template.jpg
  convert -size 1632x2448 xc:white -fill black -draw "rectangle 150,200 1050,800" \
    -draw "rectangle 300,1200 1300,2000" -depth 8 -type Grayscale mask.png
  convert -size 96x128 gradient:white-black -rotate 90 -depth 8 -type Grayscale watermark.png
  convert -size 1632x2448 radial-gradient:white-black -depth 8 -type Grayscale gold.png
}
