// ClassZNetReceiver: what a connection needs of the program that owns it. The engine's
// application framework (ClassZolt) implements it, and the game hands the framework to
// each connection it opens (ClassZConnect::Init). The network knows nothing else of the
// framework, so engine/net stays below engine/app.
#pragma once

#include <cstdint>

class ClassZNetReceiver {
 public:
  virtual ~ClassZNetReceiver() = default;

  // Receives the net messages of a connection that has no capture attached, and always
  // message 255 (the request is about to be sent). connectID is the connection's ID
  // (ClassZConnect::SetConnectID). data is valid only during the call.
  virtual void OnNetMessage(uint8_t connectID, int32_t client, int32_t type, int32_t len,
                            uint8_t* data) = 0;

  // The window handle that a connection passes on when it sets up its socket; null on
  // this device.
  virtual int* GetWnd() = 0;
};
