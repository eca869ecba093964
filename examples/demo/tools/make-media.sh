#!/usr/bin/env bash
# Remakes the demo's pictures, video and sounds in examples/demo/media.
# Needs ImageMagick, ffmpeg, espeak-ng and a build of make-movies (not needed to pack or play the
# demo: the files it makes are kept in the repository).
set -euo pipefail
cd "$(dirname "$0")/../media"
FONT=DejaVu-Sans

# Scene backgrounds: a desktop and an application window.
convert -size 800x600 gradient:'#2f6fae'-'#9cc3e8' \
  -fill '#ffffff' -draw "rectangle 40,40 200,90" -fill '#1c3d7a' -font $FONT -pointsize 18 \
  -draw "text 52,72 'Mis documentos'" \
  -fill '#d4d0c8' -draw "rectangle 0,570 800,600" -fill '#1f8b2c' -draw "rectangle 2,572 90,598" \
  -fill white -pointsize 16 -draw "text 20,591 'Inicio'" -quality 82 escritorio.jpg
convert -size 800x600 xc:'#d4d0c8' \
  -fill '#0a246a' -draw "rectangle 0,0 800,24" -fill white -font $FONT -pointsize 14 -draw "text 8,17 'Documento - Editor de textos'" \
  -fill '#f0f0f0' -draw "rectangle 0,24 800,46" -fill black -draw "text 10,40 'Archivo   Edición   Ver   Insertar   Formato'" \
  -fill white -draw "rectangle 20,60 780,580" -fill '#333333' -pointsize 16 \
  -draw "text 40,100 'Escriba aquí su documento.'" -quality 82 ventana.jpg

# The interactive screen (its background is ventana.jpg): a lit "Archivo"
# menu title, the opened menu and its lit entries.
convert -size 64x22 xc:'#316ac5' -fill white -font $FONT -pointsize 14 -draw "text 10,16 'Archivo'" BMP3:zona-archivo.bmp
convert -size 160x84 xc:'#f8f8f8' -stroke '#888888' -fill none -draw "rectangle 0,0 159,83" -stroke none \
  -fill black -font $FONT -pointsize 14 -draw "text 12,18 'Nuevo'" -draw "text 12,38 'Abrir...'" \
  -draw "text 12,58 'Guardar'" -draw "text 12,78 'Salir'" BMP3:menu-archivo.bmp
convert -size 158x20 xc:'#316ac5' -fill white -font $FONT -pointsize 14 -draw "text 11,15 'Guardar'" BMP3:menu-guardar.bmp
convert -size 158x20 xc:'#316ac5' -fill white -font $FONT -pointsize 14 -draw "text 11,15 'Nuevo'" BMP3:menu-nuevo.bmp
convert -size 158x20 xc:'#316ac5' -fill white -font $FONT -pointsize 14 -draw "text 11,15 'Abrir...'" BMP3:menu-abrir.bmp
convert -size 158x20 xc:'#316ac5' -fill white -font $FONT -pointsize 14 -draw "text 11,15 'Salir'" BMP3:menu-salir.bmp

# The typing exercise: a form with an empty field, and one picture per letter.
convert -size 400x120 xc:'#ece9d8' -fill black -font $FONT -pointsize 16 -draw "text 20,40 'Nombre:'" \
  -fill white -stroke '#7f9db9' -draw "rectangle 100,24 380,48" -quality 90 formulario.jpg
text="Ana Ruiz"
for ((i = 0; i < ${#text}; i++)); do
  ch="${text:$i:1}"
  if [ "$ch" = " " ]; then
    convert -size 5x22 xc:white BMP3:letra-$i.bmp
  else
    convert -background white -fill black -font $FONT -pointsize 16 label:"$ch" -gravity center -extent x22 BMP3:letra-$i.bmp
  fi
done

# Pictures for the glossary and image table, and a picture for a task.
convert -size 32x32 xc:none -fill '#f2c200' -draw "circle 16,16 16,2" -fill black -draw "circle 11,12 11,14" \
  -draw "circle 21,12 21,14" -stroke black -fill none -draw "arc 9,14 23,24 20,160" icono.gif
convert -size 48x32 xc:'#dfe8f5' -stroke '#0a246a' -fill white -draw "rectangle 4,4 44,28" -draw "line 4,10 44,10" BMP3:ventana-mini.bmp
convert -size 300x200 xc:white -fill '#c0392b' -draw "rectangle 20,20 120,90" -fill '#2980b9' -draw "circle 220,120 220,170" \
  -fill black -font $FONT -pointsize 14 -draw "text 30,180 'Pulse el círculo azul'" -quality 85 figuras.jpg

# A short video and two spoken sounds.
ffmpeg -v error -y -f lavfi -i "testsrc=size=160x120:rate=10:duration=2" -c:v libx264 -pix_fmt yuv420p -crf 35 video.mp4
espeak-ng -v es -s 150 -w voz1.wav "Bienvenido al curso. Pulse Siguiente para continuar."
espeak-ng -v es -s 150 -w voz2.wav "Escuche con atención y pulse la tecla Intro."
ffmpeg -v error -y -i voz1.wav -ac 1 -ar 22050 -b:a 32k voz1.mp3
ffmpeg -v error -y -i voz2.wav -ac 1 -ar 22050 -b:a 32k voz2.mp3
rm -f voz1.wav voz2.wav

# The Flash movies of the animation and of the drag-along-a-path task,
# written by our own movie writer (examples/demo/tools/movies); BUILD_DIR is
# the build folder that has made it.
"${BUILD_DIR:-../../../build}/examples/demo/tools/movies/make-movies" .
ls -la
