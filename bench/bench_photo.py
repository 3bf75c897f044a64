# The photograph stand-in of the picture benchmarks, made with PIL: a blurred Mandelbrot set,
# gradients and grain, RGB. `python3 bench/bench_photo.py W H FILE` writes one (a .jpg at
# quality 90).
import sys

from PIL import Image, ImageChops, ImageFilter


def photo(w, h):
    m = Image.effect_mandelbrot((w, h), (-2.0, -1.2, 0.9, 1.2), 160)
    g = Image.linear_gradient("L").resize((w, h))
    r = Image.radial_gradient("L").resize((w, h))
    n = Image.effect_noise((w, h), 18)
    red = ImageChops.add(m.filter(ImageFilter.GaussianBlur(w / 400)), n, 2, 0)
    green = ImageChops.blend(g, r, 0.5)
    blue = ImageChops.blend(r.transpose(Image.FLIP_LEFT_RIGHT), m, 0.3)
    return Image.merge("RGB", (red, green, blue)).filter(ImageFilter.GaussianBlur(w / 1200))


if __name__ == "__main__":
    w, h, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    photo(w, h).save(path, **({"quality": 90} if path.endswith(".jpg") else {}))
