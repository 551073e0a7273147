// The end of a request with each piece of script code it runs on its own:
// every shutdown function in registration order, then the destructor of
// each object still alive (the globals newest first, then the rest in the
// order they were made), each in a guarded call of its own with the budget
// the pieces give for its script; then the rest of the request's end.
#pragma once

class VS_ShutdownPieces;

void EndRequestPieceByPiece(VS_ShutdownPieces& pieces);
