/* A scripted pen tablet for the X server: an input driver that reads lines from a FIFO and posts
 * them as an absolute tablet tool with pressure and tilt valuators, as a real tablet driver does.
 * The end-to-end pen test runs Xorg with it (and the dummy video driver), since neither Xvfb nor
 * XTEST can add a device with more than two axes.
 *
 * Lines, numbers in the axes' units (x 0..1279, y 0..1023, pressure 0..1024, tilt -64..64):
 *   i X Y            the tool comes into range        o X Y            it leaves the range
 *   m X Y P TX TY    motion                           d X Y P TX TY    motion, then the tip touches
 *   u X Y P TX TY    motion, then the tip leaves      b N 1|0          barrel button N (2 or 3)
 */
#include <xorg-server.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <exevents.h>
#include <xf86.h>
#include <xf86Xinput.h>
#include <xserver-properties.h>

enum { kAxes = 5, kButtons = 3, kLineMax = 4096 };

typedef struct {
  char line[kLineMax];
  size_t length;
  ValuatorMask* mask;
} PenState;

static void PenPointerControl(DeviceIntPtr dev, PtrCtrl* ctrl) {
  (void)dev;
  (void)ctrl;
}

static void PenLine(InputInfoPtr info, const char* text) {
  PenState* pen = info->private;
  char command = 0;
  int x = 0, y = 0, pressure = 0, tilt_x = 0, tilt_y = 0;
  const int fields = sscanf(text, " %c %d %d %d %d %d", &command, &x, &y, &pressure, &tilt_x, &tilt_y);
  if (fields < 3) return;
  if (command == 'b') {
    /* x is the button, y the state */
    if (x == 2 || x == 3) xf86PostButtonEventM(info->dev, Absolute, x, y != 0, NULL);
    return;
  }
  valuator_mask_zero(pen->mask);
  valuator_mask_set(pen->mask, 0, x);
  valuator_mask_set(pen->mask, 1, y);
  if (command == 'm' || command == 'd' || command == 'u') {
    valuator_mask_set(pen->mask, 2, pressure);
    valuator_mask_set(pen->mask, 3, tilt_x);
    valuator_mask_set(pen->mask, 4, tilt_y);
  }
  switch (command) {
    case 'i': xf86PostProximityEventM(info->dev, TRUE, pen->mask); break;
    case 'o': xf86PostProximityEventM(info->dev, FALSE, pen->mask); break;
    case 'm': xf86PostMotionEventM(info->dev, Absolute, pen->mask); break;
    case 'd':
    case 'u':
      xf86PostMotionEventM(info->dev, Absolute, pen->mask);
      xf86PostButtonEventM(info->dev, Absolute, 1, command == 'd', pen->mask);
      break;
    default: break;
  }
}

static void PenReadInput(InputInfoPtr info) {
  PenState* pen = info->private;
  for (;;) {
    const ssize_t got = read(info->fd, pen->line + pen->length, kLineMax - 1 - pen->length);
    if (got <= 0) break;
    pen->length += (size_t)got;
    size_t start = 0;
    for (size_t i = 0; i < pen->length; ++i) {
      if (pen->line[i] != '\n') continue;
      pen->line[i] = 0;
      PenLine(info, pen->line + start);
      start = i + 1;
    }
    memmove(pen->line, pen->line + start, pen->length - start);
    pen->length -= start;
    if (pen->length == kLineMax - 1) pen->length = 0; /* a line too long is dropped */
  }
}

static int PenDeviceInit(DeviceIntPtr dev) {
  Atom buttons[kButtons] = {XIGetKnownProperty(BTN_LABEL_PROP_BTN_LEFT), XIGetKnownProperty(BTN_LABEL_PROP_BTN_MIDDLE),
                            XIGetKnownProperty(BTN_LABEL_PROP_BTN_RIGHT)};
  Atom axes[kAxes] = {XIGetKnownProperty(AXIS_LABEL_PROP_ABS_X), XIGetKnownProperty(AXIS_LABEL_PROP_ABS_Y),
                      XIGetKnownProperty(AXIS_LABEL_PROP_ABS_PRESSURE), XIGetKnownProperty(AXIS_LABEL_PROP_ABS_TILT_X),
                      XIGetKnownProperty(AXIS_LABEL_PROP_ABS_TILT_Y)};
  static const int kMin[kAxes] = {0, 0, 0, -64, -64};
  static const int kMax[kAxes] = {1279, 1023, 1024, 64, 64};
  CARD8 map[kButtons + 1] = {0, 1, 2, 3};
  if (!InitPointerDeviceStruct((DevicePtr)dev, map, kButtons, buttons, PenPointerControl, GetMotionHistorySize(), kAxes,
                               axes))
    return BadAlloc;
  for (int i = 0; i < kAxes; ++i) {
    xf86InitValuatorAxisStruct(dev, i, axes[i], kMin[i], kMax[i], 1, 0, 1, Absolute);
    xf86InitValuatorDefaults(dev, i);
  }
  if (!InitProximityClassDeviceStruct(dev)) return BadAlloc;
  return Success;
}

static int PenControl(DeviceIntPtr dev, int what) {
  InputInfoPtr info = dev->public.devicePrivate;
  switch (what) {
    case DEVICE_INIT: return PenDeviceInit(dev);
    case DEVICE_ON: {
      char* path = xf86SetStrOption(info->options, "Device", NULL);
      if (!path) return BadValue;
      /* Read and write, so that a writer closing its end never gives end-of-file. */
      info->fd = open(path, O_RDWR | O_NONBLOCK);
      free(path);
      if (info->fd < 0) return BadAccess;
      xf86AddEnabledDevice(info);
      dev->public.on = TRUE;
      return Success;
    }
    case DEVICE_OFF:
    case DEVICE_CLOSE:
      if (info->fd >= 0) {
        xf86RemoveEnabledDevice(info);
        close(info->fd);
        info->fd = -1;
      }
      dev->public.on = FALSE;
      return Success;
    default: return BadValue;
  }
}

static int PenPreInit(InputDriverPtr driver, InputInfoPtr info, int flags) {
  (void)driver;
  (void)flags;
  PenState* pen = calloc(1, sizeof *pen);
  if (!pen) return BadAlloc;
  pen->mask = valuator_mask_new(kAxes);
  if (!pen->mask) {
    free(pen);
    return BadAlloc;
  }
  info->private = pen;
  info->type_name = XI_TABLET;
  info->device_control = PenControl;
  info->read_input = PenReadInput;
  info->fd = -1;
  return Success;
}

static void PenUnInit(InputDriverPtr driver, InputInfoPtr info, int flags) {
  (void)driver;
  PenState* pen = info->private;
  if (pen) {
    valuator_mask_free(&pen->mask);
    free(pen);
    info->private = NULL;
  }
  xf86DeleteInput(info, flags);
}

static InputDriverRec kScriptedPen = {
    .driverVersion = 1,
    .driverName = "scriptedpen",
    .PreInit = PenPreInit,
    .UnInit = PenUnInit,
};

static pointer PenPlug(pointer module, pointer options, int* major, int* minor) {
  (void)options;
  (void)major;
  (void)minor;
  xf86AddInputDriver(&kScriptedPen, module, 0);
  return module;
}

static void PenUnplug(pointer data) { (void)data; }

static XF86ModuleVersionInfo kVersion = {
    "scriptedpen", MODULEVENDORSTRING, MODINFOSTRING1, MODINFOSTRING2, XORG_VERSION_CURRENT, 1, 0, 0,
    ABI_CLASS_XINPUT, ABI_XINPUT_VERSION, MOD_CLASS_XINPUT, {0, 0, 0, 0},
};

_X_EXPORT XF86ModuleData scriptedpenModuleData = {&kVersion, PenPlug, PenUnplug};
