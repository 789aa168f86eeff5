/* A minimal host: one face in two frames keeps identifier 0. Exit status 0
 * when the library behaves, 1 otherwise. */
#include <stdio.h>
#include <string.h>

#include <qor.h>

/* Drives the public API in the order a host needs it: create a handle, then set, execute and fetch
   for each frame, and delete the handle at the end. */
int main(void) {
  static const ExecuteFlags flags = {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  static FrameResult frame;
  static FaceResult faces[QOR_MAX_FACES];
  int32_t count = 0;
  int frameNo;
  int ok = 1;
  QorHandle h = QOR_CreateHandle(&flags);
  if (h == NULL) return 1;
  memset(&frame, 0, sizeof(frame));
  frame.faces.faceCount = 1;
  frame.faces.face[0].y = 100;
  frame.faces.face[0].size = 80;
  frame.faces.face[0].confidence = 700;
  for (frameNo = 0; frameNo < 2; ++frameNo) {
    frame.faces.face[0].x = 100 + 5 * frameNo;
    /* ok is tested first, so after a failed step the remaining calls are skipped and ok stays 0. */
    ok = ok && QOR_SetFrameResult(h, &frame) == QOR_OK && QOR_Execute(h) == QOR_OK &&
         QOR_GetFaces(h, &count, faces) == QOR_OK && count == 1 && faces[0].trackingId == 0;
  }
  QOR_DeleteHandle(h);
  printf("consumer: %s\n", ok ? "ok" : "FAILED");
  return ok ? 0 : 1;
}
